#include "adapters/lsrelay/tests/relay_install.h"

#include "library_message.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

extern char** environ;

namespace relaytest {

namespace {

std::string readAll(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Runs `argv` with `environment` and returns its standard output.
std::string runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args, env;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return "spawn failed";
    }
    std::string out = readAll(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " [probe failed]";
    return out;
}

} // namespace

ScratchFolder::ScratchFolder(const std::string& tag)
{
    std::string pattern = (fs::temp_directory_path() / ("relay-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::add(const fs::path& file, const std::string& name) const
{
    const fs::path copy = path_ / (name.empty() ? file.filename().string() : name);
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return copy;
}

RelayBesideFake::RelayBesideFake(const fs::path& relay, const fs::path& fake) : folder_("beside")
{
    fakeCopy_ = folder_.add(fake);
    const fs::path relayCopy = folder_.add(relay);
    EXPECT_FALSE(isLoaded(fakeCopy_)) << "a target is left over from an earlier test";
    relay_ = vz::Module::open(relayCopy.string());
    EXPECT_TRUE(relay_) << relay_.error();
    script_ = loadedFakeScript(fakeCopy_);
}

RelayBesideFake::~RelayBesideFake()
{
    relay_.close();
    EXPECT_FALSE(isLoaded(fakeCopy_)) << "the target stayed loaded after the relay was unloaded";
}

bool isLoaded(const fs::path& file)
{
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

FakeScript* loadedFakeScript(const fs::path& file)
{
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto scriptOf = reinterpret_cast<FakeScriptFn>(::dlsym(handle, kFakeScriptSymbol));
    FakeScript* script = scriptOf ? scriptOf() : nullptr;
    ::dlclose(handle); // the relay keeps it loaded
    return script;
}

std::vector<HostMessage>& hostMessages()
{
    static std::vector<HostMessage> messages;
    return messages;
}

std::set<std::string> exportedNames(const fs::path& library)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix '" + library.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name)
            names.insert(name);
    }
    ::pclose(pipe);
    return names;
}

std::string probeInChild(const fs::path& relay, const std::string& targetFile, const std::string& query,
                         const std::string& libraryPath)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("LD_LIBRARY_PATH=", 0) != 0)
            environment.emplace_back(*e);
    environment.push_back("LD_LIBRARY_PATH=" + libraryPath);
    return runChild({RELAYTEST_PROBE, relay.string(), targetFile, query}, environment);
}

} // namespace relaytest

// The host's message interface, exported from the test program.
VZ_EXTERN_C VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon)
{
    relaytest::hostMessages().push_back({text ? text : "", caption ? caption : "", icon});
}
