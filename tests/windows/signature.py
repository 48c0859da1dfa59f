#!/usr/bin/env python3
"""The installer's build signs the program and the installer when given a
certificate, and says so when it is not; the password never shows.

A throwaway self-signed code-signing certificate is made in a temporary
folder for each run (removed afterwards). Cases:
  - certificate and password given: both files carry a signature that
    osslsigncode verifies against that certificate, naming its subject;
  - a wrong password: the build fails, saying so, and nothing is left;
  - no certificate: both files are made unsigned and the build says so.
In every case neither password appears in what the build prints.

Arguments: make_msi.sh, moravel.exe, the icon, the version.
"""

import os
import secrets
import subprocess
import sys
import tempfile

MAKE_MSI, EXE, ICON, VERSION = sys.argv[1:5]
SUBJECT = "CN=Moravel test signer"


def make_certificate(folder, password):
    key, cert, p12 = (os.path.join(folder, n) for n in ("key.pem", "cert.pem", "signer.p12"))
    passfile = os.path.join(folder, "pass")
    with open(os.open(passfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(password)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", f"/{SUBJECT}/O=Halvorn", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-in", cert, "-inkey", key, "-out", p12,
                    "-passout", f"file:{passfile}"], check=True, capture_output=True)
    os.remove(passfile)
    os.remove(key)
    return cert, p12


def build(out, **sign):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORAVEL_SIGN_")}
    env.update(sign)
    result = subprocess.run([MAKE_MSI, EXE, ICON, VERSION, "https://moravel.example.org/", out], env=env,
                            capture_output=True, text=True, timeout=300)
    return result.returncode, result.stdout + result.stderr


def verify(path, cert):
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path], capture_output=True, text=True,
                            timeout=60)
    return result.returncode, result.stdout + result.stderr


def main():
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print(f"FAIL: {what}")

    password, wrong = secrets.token_urlsafe(18), secrets.token_urlsafe(18)
    with tempfile.TemporaryDirectory(prefix="moravel-signature-") as folder:
        cert, p12 = make_certificate(folder, password)
        files = ("moravel.exe", f"moravel-{VERSION}.msi")

        out = os.path.join(folder, "signed")
        status, said = build(out, MORAVEL_SIGN_PKCS12=p12, MORAVEL_SIGN_PASSWORD=password)
        check(status == 0, f"signed build exited {status}: {said}")
        check("signed" in said and "UNSIGNED" not in said, f"the signed build says: {said}")
        for name in files:
            status, report = verify(os.path.join(out, name), cert)
            if status == 0 and "Signature verification: ok" in report and f"Subject: /{SUBJECT}/O=Halvorn" in report:
                print(f"{name}: signed by {SUBJECT}, verified")
            else:
                check(False, f"{name}: not verified as signed by {SUBJECT}: {report}")
        check(password not in said, "the signed build printed the password")

        out = os.path.join(folder, "wrong")
        status, said = build(out, MORAVEL_SIGN_PKCS12=p12, MORAVEL_SIGN_PASSWORD=wrong)
        check(status != 0 and "could not sign" in said, f"a wrong password: exit {status}: {said}")
        check(not any(os.path.exists(os.path.join(out, n)) for n in files), "a wrong password left files")
        check(wrong not in said and password not in said, "the build with a wrong password printed it")

        out = os.path.join(folder, "unsigned")
        status, said = build(out)
        check(status == 0 and "UNSIGNED" in said, f"unsigned build: exit {status}: {said}")
        for name in files:
            status, report = verify(os.path.join(out, name), cert)
            check(status != 0, f"{name}: an unsigned build verified: {report}")
        if status != 0:
            print("without a certificate: both files unsigned, and the build says so")

    print("FAIL" if failures else "PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
