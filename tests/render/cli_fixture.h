// Runs the built k27-render and k27-demo-signals in a temporary folder that also serves as
// XDG_CONFIG_HOME, so the plug-in's default bank never touches the real home.
#pragma once

#include <gtest/gtest.h>

#include <sndfile.h>

#include "tests/common/obey_permissions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace k27::render::testing {

// code stays -1 until run() fills it with the exit status, or with 128 plus the signal number when
// the child was killed.
struct RunResult {
    int code = -1;
    std::string out, err;
};

struct Audio {
    int rate = 0;
    int channels = 0;
    // The libsndfile format flags that readAudio takes from SF_INFO.
    int format = 0;
    std::vector<float> l, r; // r equals l for mono
};

// Each test gets a fresh folder in SetUp, and TearDown deletes it with everything the programs
// wrote. The config folder is only named through the environment; it is not created here.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/k27-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The last argument 1 overwrites any XDG_CONFIG_HOME already set, and forked children
        // inherit it.
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the renderer with the built plug-in (unless args name one) and the given arguments.
    RunResult render(std::vector<std::string> args, bool withPlugin = true) const {
        if (withPlugin) {
            // Inserting in reverse order makes the arguments begin with "--plugin" followed by the
            // path.
            args.insert(args.begin(), K27_PLUGIN_PATH);
            args.insert(args.begin(), "--plugin");
        }
        return run(K27_RENDER_EXE, args);
    }

    // The child process redirects its output streams to files in the folder, and its input too
    // when stdin_ is set, then replaces itself with exe. Any failed step before or in execv ends
    // the child with status 127.
    RunResult run(const std::string& exe, const std::vector<std::string>& args) const {
        const std::string out = path(".stdout"), err = path(".stderr");
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
                _exit(127);
            // With stdin_ empty, the child keeps the test's own standard input.
            if (!stdin_.empty() && !freopen(stdin_.c_str(), "r", stdin)) _exit(127);
            if (obeyPermissions_ && !k27test::obeyFilePermissions()) _exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        RunResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(out);
        r.err = slurp(err);
        // Deleting the captured output files keeps them out of listing(), so a listing shows only
        // what the program itself left behind.
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return r;
    }

    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A null r writes a mono file; when r is given, it must hold at least l.size() samples,
    // because both are read at every index.
    static void writeAudio(const std::string& file, int rate, const std::vector<float>& l,
                           const std::vector<float>* r,
                           int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = r ? 2 : 1;
        info.format = format;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        // A failing ASSERT here returns only from writeAudio; the calling test carries on, marked
        // failed.
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> inter;
        for (size_t i = 0; i < l.size(); ++i) {
            inter.push_back(l[i]);
            if (r) inter.push_back((*r)[i]);
        }
        sf_writef_float(f, inter.data(), sf_count_t(l.size()));
        sf_close(f);
    }

    static Audio readAudio(const std::string& file) {
        Audio a;
        SF_INFO info{};
        SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
        // A file that cannot be opened gives rate 0 and empty channels, which tests can check.
        if (!f) return a;
        a.rate = info.samplerate;
        a.channels = info.channels;
        a.format = info.format;
        std::vector<float> inter(size_t(info.frames) * size_t(info.channels));
        sf_readf_float(f, inter.data(), info.frames);
        sf_close(f);
        for (sf_count_t i = 0; i < info.frames; ++i) {
            a.l.push_back(inter[size_t(i) * size_t(info.channels)]);
            // The right channel takes the last interleaved channel, which for a mono file is the
            // same sample as the left.
            a.r.push_back(inter[size_t(i) * size_t(info.channels) + size_t(info.channels - 1)]);
        }
        return a;
    }

    // Every entry of the folder (hidden temporary files included), config folder aside.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename() != "config") names.push_back(e.path().filename().string());
        // Sorting makes the order of names fixed, so a whole listing can be compared with an
        // expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
    std::string stdin_;            // a file for the program's standard input, or none
    bool obeyPermissions_ = false; // the program obeys file permissions, even as root
};

} // namespace k27::render::testing
