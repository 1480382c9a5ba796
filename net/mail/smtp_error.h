// The error of every failing mail operation: an id with an English text.
#pragma once

#include <string>

class ECSmtp {
public:
    explicit ECSmtp(int id) : id_(id) {}
    int GetErrorNum() const { return id_; }
    std::string GetErrorText() const { return ErrorText(id_); }
    // Empty for 0, "Undefined error id" for an id without a text.
    static std::string ErrorText(int id);

private:
    int id_;
};
