#pragma once
// Running the real game binary headless from a test, and reading its dump.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace nl::test {

// Runs NL_BINARY with the given arguments (no shell), its output into `logFile`; the exit code
// (128 + the signal when it was stopped). With a deadline in seconds, a run that waits on its
// input for ever is stopped then, rather than hanging the suite.
inline int runGame(const std::vector<std::string>& args, const std::string& logFile = "/dev/null",
                   unsigned deadline = 0) {
    pid_t pid = fork();
    if (pid == 0) {
        if (deadline) alarm(deadline);  // kept across exec
        std::vector<char*> argv;
        std::string bin = NL_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        FILE* out = std::fopen(logFile.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

// A scratch folder for one test's store, scripts and dumps.
class Scratch {
  public:
    Scratch() {
        // Atomic, so tests that play levels on several threads get folders of their own.
        static std::atomic<int> n{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("nl-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::create_directories(m_dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(m_dir / name) << text;
        return path(name);
    }

  private:
    std::filesystem::path m_dir;
};

// The object with this path in a dump, or null.
inline const nlohmann::json* dumpObject(const nlohmann::json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// The fields of one component of a dump's object (null when there is none).
inline const nlohmann::json& dumpComponent(const nlohmann::json& dump, const std::string& path,
                                           const char* type) {
    static const nlohmann::json none;
    const nlohmann::json* o = dumpObject(dump, path);
    return o ? (*o)["components"][type] : none;
}

// Whether a dump's object is shown (false when there is none).
inline bool dumpActive(const nlohmann::json& dump, const std::string& path) {
    const nlohmann::json* o = dumpObject(dump, path);
    return o && (*o)["active"].get<bool>();
}

}  // namespace nl::test
