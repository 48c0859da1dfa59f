#pragma once

// Making the program's windows and ending them. The main window and the
// chooser are made at start-up; each dialog is made when code first reaches
// its pointer (owned by the main window; the chooser stands alone, as it
// comes before the main window at start-up), and all live until
// DestroyForms.

// Makes the main window and the chooser, hidden; the dialogs follow on use.
void CreateForms();
// The program's start as a person sees it: the chooser, and once it has
// closed, the main window (whose first activation starts the chosen drill).
// The chooser comes up before the main window is even built, so that it
// appears sooner; the main window's showing then does not open it again.
void ShowStartUp();
// Whether ShowStartUp has shown the chooser already.
bool ChooserShownAtStartUp();
// Destroys every window that was made.
void DestroyForms();
