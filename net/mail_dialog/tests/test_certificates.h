// A throwaway certificate authority made with the openssl command: server
// certificates for the loopback peers (one naming 127.0.0.1, one naming another
// host only) and a code-signing certificate that signs files.
#pragma once

#include "net/tests/record_fixture.h"

#include <string>

namespace vz::nettest {

class TestCertificates {
public:
    TestCertificates();  // throws when openssl fails
    std::string ca() const { return dir_.file("ca.pem"); }
    std::string cert(const std::string& name) const { return dir_.file(name + ".pem"); }  // "good", "wrong"
    std::string key(const std::string& name) const { return dir_.file(name + ".key"); }
    // A detached DER CMS signature of `file` by the code-signing certificate.
    void sign(const std::string& file, const std::string& signature) const;
    // The same by a certificate of another authority.
    void signByStranger(const std::string& file, const std::string& signature) const;

private:
    TempFolder dir_;
};

}  // namespace vz::nettest
