#include "TestSupport.h"

#include "Debug/OrbLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

extern char** environ;

namespace {

// Every test leaves the environment as it found it: a variable one test
// sets (an audio driver that does not exist, a host, a temporary folder)
// would otherwise change every test after it in the same program.
class EnvironmentKeeper : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { mSaved = Entries(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::string& entry : Entries()) {
            unsetenv(entry.substr(0, entry.find('=')).c_str());
        }
        for (const std::string& entry : mSaved) {
            const std::size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
    }

private:
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry; ++entry) {
            entries.emplace_back(*entry);
        }
        return entries;
    }
    std::vector<std::string> mSaved;
};

[[maybe_unused]] const bool s_environmentKept = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentKeeper);
    return true;
}();

} // namespace

namespace lvtest {

std::string MakeTempFolder()
{
    // A death test's child runs the fixture's SetUp again but never its
    // TearDown: its folder goes inside the parent's, which the parent removes.
    const char* base = std::getenv("XDG_DATA_HOME");
    if (GTEST_FLAG_GET(internal_run_death_test).empty() || !base || !std::strstr(base, "/lumivex-test-")) {
        base = std::getenv("TMPDIR");
    }
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/lumivex-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return std::string();
    }
    return pattern;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string LogComplaints(const std::string& log)
{
    std::string found;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(at, end - at);
        if (line.rfind("[警告", 0) == 0 || line.rfind("[エラ-", 0) == 0) {
            found += line;
        }
        at = end;
    }
    return found;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int RunProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    return WaitProgram(StartProgram(path, args, env));
}

int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> argStore{path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStore) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Given entries replace inherited ones of the same name.
    std::vector<std::string> envStore(env.begin(), env.end());
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited(*entry);
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool overridden = false;
        for (const std::string& given : env) {
            overridden = overridden || given.rfind(name, 0) == 0;
        }
        if (!overridden) {
            envStore.push_back(inherited);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : envStore) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return static_cast<int>(pid);
}

int WaitProgram(int pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(static_cast<pid_t>(pid), &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void UserFolderTest::SetUp()
{
    // Table tests set up again for each case: each starts in a fresh folder.
    if (!mDataHome.empty()) {
        UserFolderTest::TearDown();
    }
    mDataHome = MakeTempFolder();
    setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
}

void UserFolderTest::TearDown()
{
    // The log lives in the folder going away: the next test starts with the
    // log off, as a fresh process does.
    Orb::Logger::Disable();
    RemoveTree(mDataHome);
}

std::string UserFolderTest::Log() const
{
    return ReadFile(UserFolder() + "/LumiVex.log");
}

std::string UserFolderTest::Complaints() const
{
    return LogComplaints(Log());
}

} // namespace lvtest
