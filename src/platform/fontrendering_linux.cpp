#include "fontrendering.h"

#include <fontconfig/fontconfig.h>

namespace {

// The installed WenQuanYi Zen Hei comes with rendering settings of its own
// (fonts-wqy-zenhei's 25-wqy-zenhei.conf), which go by its family name: the
// program's cut of it is drawn with the same ones.
const char CarriedSansRendering[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family"><string>Moravel Sans</string></test>
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";

} // namespace

bool FontRendering::SetForCarriedSans()
{
    return FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(CarriedSansRendering),
                                          FcFalse);
}

QFont::HintingPreference FontRendering::CarriedSansHinting()
{
    return QFont::PreferDefaultHinting; // the settings above hold it
}
