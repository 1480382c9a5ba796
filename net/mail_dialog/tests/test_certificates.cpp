/*
 * Creates throwaway certificates by running openssl in a temporary folder, and signs files with
 * two of them. Two authorities are made first, since each later certificate needs its issuer's key
 * and certificate on disk. A failed command throws with its output, so a test never goes on with a
 * half-made set.
 */
#include "net/mail_dialog/tests/test_certificates.h"

#include "net/tests/peer_process.h"

#include <stdexcept>

namespace vz::nettest {

namespace {

void run(const std::string& cmd)
{
    const auto r = RunCommand(cmd);
    if (r.exitCode != 0)
        throw std::runtime_error(cmd + "\n" + r.output);
}

// -nodes leaves the keys unencrypted, so openssl does not stop to ask for a passphrase.
const std::string kEcKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";

void makeAuthority(const std::string& d, const std::string& name)
{
    run("openssl req -x509" + kEcKey + "-keyout " + d + "/" + name + ".key -out " + d + "/" + name +
        ".pem -days 2 -subj /CN=" + name + " -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign");
}

// The extensions go in through a file at the signing step, because that is where the issued
// certificate gets its names and uses.
void issue(const std::string& d, const std::string& authority, const std::string& name, const std::string& ext)
{
    WriteFile(d + "/" + name + ".ext", ext);
    run("openssl req" + kEcKey + "-keyout " + d + "/" + name + ".key -out " + d + "/" + name + ".csr -subj /CN=" + name);
    run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/" + authority + ".pem -CAkey " + d + "/" +
        authority + ".key -CAcreateserial -days 2 -out " + d + "/" + name + ".pem -extfile " + d + "/" + name + ".ext");
}

} // namespace

TestCertificates::TestCertificates()
{
    const std::string d = dir_.path();
    makeAuthority(d, "ca");
    makeAuthority(d, "stranger-ca");
    const std::string server = "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    issue(d, "ca", "good", "subjectAltName=IP:127.0.0.1,DNS:localhost\n" + server);
    issue(d, "ca", "wrong", "subjectAltName=DNS:mail.other.test\n" + server);
    const std::string signer = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";
    issue(d, "ca", "signer", signer);
    issue(d, "stranger-ca", "stranger", signer);
}

void TestCertificates::sign(const std::string& file, const std::string& signature) const
{
    // -binary signs the bytes as they are, without converting line ends.
    run("openssl cms -sign -binary -in " + ShellQuote(file) + " -signer " + cert("signer") + " -inkey " +
        key("signer") + " -outform DER -out " + ShellQuote(signature));
}

void TestCertificates::signByStranger(const std::string& file, const std::string& signature) const
{
    run("openssl cms -sign -binary -in " + ShellQuote(file) + " -signer " + cert("stranger") + " -inkey " +
        key("stranger") + " -outform DER -out " + ShellQuote(signature));
}

}  // namespace vz::nettest
