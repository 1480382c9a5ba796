// The start-up password: kept only as a salted slow hash in the password file,
// changed in the password dialog and asked for on the start-up page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vz::app {

// twain_32/windowwp.ds of the config folder; nullopt when the folder is unusable.
std::optional<std::filesystem::path> passwordFile();

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt;
// the empty password gives the empty record (no password set).
std::string makePasswordRecord(const std::string& password);
// Constant-time check against a record; the empty record admits only "".
bool verifyPassword(const std::string& record, const std::string& password);

// What the password file holds. A file that exists but cannot be read, lacks
// its second line or holds no record of ours is Unreadable: it never admits.
struct StoredPassword {
    enum class State { None, Set, Unreadable };
    State state = State::None;
    std::string record;  // the record when Set
};
StoredPassword readStoredPassword(const std::filesystem::path& file);
// Why start-up is refused over an unreadable password file, and how to reset it.
std::string unreadablePasswordMessage(const std::filesystem::path& file);

// Line 2 of the file, whole; empty when the file is missing or line 2 is empty.
// An unreadable file gives a record that no password matches.
std::string readPasswordRecord(const std::filesystem::path& file);
// Writes the file anew: "0", then the record. False when it cannot be written.
bool writePasswordRecord(const std::filesystem::path& file, const std::string& record);

// The checks of the password dialog, in their order.
struct PasswordChange {
    enum class Outcome { Mismatch, TooShort, SameAsOld, WrongOld, Cleared, Set };
    Outcome outcome;
    std::string record;  // the record to store for Cleared and Set
};
PasswordChange checkPasswordChange(const std::string& oldPassword, const std::string& newPassword,
                                   const std::string& confirmation, const std::string& storedRecord);

} // namespace vz::app
