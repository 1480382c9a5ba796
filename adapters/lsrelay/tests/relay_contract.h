// What both relays promise over fake targets, as one parameterised suite
// (relay_contract_test.cpp); each relay's tests instantiate it with their case:
//   INSTANTIATE_TEST_SUITE_P(Name, RelayContract, ::testing::Values(theCase()), caseName);
#pragma once

#include "adapters/lsrelay/tests/forwarder_check.h"
#include "adapters/lsrelay/tests/relay_install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relaytest {

struct RelayCase {
    std::string label;
    fs::path relay;
    std::string targetFile;              // the dependency's file name
    fs::path fakes;                      // folder of the fake builds: full/, other/, incomplete/
    std::vector<TableEntry> table;
    std::string versionQuery;            // what hosts ask right after loading
    int unboundCode;
    HostMessage unboundMessage;          // the one message of a target lacking a required name

    fs::path fake(const std::string& variant) const { return fakes / variant / targetFile; }
};

class RelayContract : public ::testing::TestWithParam<RelayCase> {
protected:
    void SetUp() override { hostMessages().clear(); }
};

std::string caseName(const ::testing::TestParamInfo<RelayCase>& info);
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RelayCase& c, std::ostream* out);

} // namespace relaytest
