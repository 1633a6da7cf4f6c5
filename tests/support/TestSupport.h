// Shared helpers of the tests: a private user folder per test, file reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvtest {

// Points XDG_DATA_HOME at a fresh temporary folder for the test's life.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // XDG_DATA_HOME of this test.
    const std::string& DataHome() const { return mDataHome; }
    // The game's user folder inside it.
    std::string UserFolder() const { return mDataHome + "/LumiVex"; }
    // The game's log in it, and the log's warning and error lines.
    std::string Log() const;
    std::string Complaints() const;

private:
    std::string mDataHome;
};

// A fresh temporary folder; removed with its contents by RemoveTree.
std::string MakeTempFolder();
void RemoveTree(const std::string& path);
// Whole file as bytes; empty when missing.
std::string ReadFile(const std::string& path);
// The warning and error lines of a log's text, in order.
std::string LogComplaints(const std::string& log);
bool WriteFile(const std::string& path, const std::string& bytes);
// Runs a program with extra environment entries ("NAME=value") and waits;
// the exit code, or 128 + signal when it was killed.
int RunProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env);
// The same without waiting: the program's process id, or -1.
int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env);
// Waits for a started program: its exit code, or 128 + signal.
int WaitProgram(int pid);

} // namespace lvtest
