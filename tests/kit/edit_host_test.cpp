// k27-edit-host with the real plug-in in a real X server: a drag with xdotool
// on the "Pre Delay" knob reaches the effect as automation framed by begin
// and end edit, as the host's dump shows.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Waits on the host process give up after this long, which only a hang reaches.
constexpr int kDeadlineMs = 60000;

// The edit host as a child process with its stdin and stdout on pipes.
class HostProcess {
  public:
    explicit HostProcess(const std::vector<std::string>& args) {
        // The plug-in keeps its default bank and the editor its settings in a folder of the
        // test's own, never in the user's.
        char folder[] = "/tmp/k27-kit-host-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        configDir = folder;
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            unsetenv("GDK_SCALE"); // the editor at 100 %, whatever the desktop asks
            setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
    }
    ~HostProcess() {
        if (pid > 0) {
            send("quit");
            if (!waitExit(5000)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        if (toChild >= 0) close(toChild);
        if (fromChild >= 0) close(fromChild);
        std::error_code ignored;
        if (!configDir.empty()) std::filesystem::remove_all(configDir, ignored);
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (write(toChild, text.data(), text.size()) < 0) return;
    }
    // The next line, or "" after the timeout.
    std::string readLine(int milliseconds = kDeadlineMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return "";
            pollfd p{fromChild, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) return "";
            char chunk[4096];
            const ssize_t n = read(fromChild, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    std::vector<std::string> dump() {
        send("dump");
        std::vector<std::string> lines;
        for (std::string l = readLine(); !l.empty() && l != "end-dump"; l = readLine())
            lines.push_back(l);
        return lines;
    }
    // Dumps until done(lines) holds: the editor handles the input in its own time.
    template <class Done> std::vector<std::string> dumpUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        std::vector<std::string> lines = dump();
        while (!done(lines) && std::chrono::steady_clock::now() < end) {
            usleep(10000);
            lines = dump();
        }
        return lines;
    }
    bool waitExit(int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                exitStatus = status;
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    pid_t pid = -1;
    int exitStatus = 0;

  private:
    int toChild = -1, fromChild = -1;
    std::string buffer;
    std::string configDir;
};

int run(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

TEST(EditHost, XdotoolDragOnAKnobIsAutomationFramedByBeginAndEndEdit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    HostProcess host({K27_EDIT_HOST, "--knob-mode", "2", K27_PLUGIN});
    const std::string ready = host.readLine();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    const std::string window = ready.substr(6);
    // The editor's window is mapped and takes input from here on (it opens with a round trip).

    const std::vector<std::string> before = host.dump();
    ASSERT_GE(before.size(), 23u);
    host.send("clear");
    host.dump(); // a round trip: the host has forgotten its requests before the drag starts
    // "Pre Delay" (parameter 0): a 26 px knob at (62, 59); drag 50 px up and
    // 50 right (the window sits at the top of the screen: 100 up would leave it).
    const std::string xdo = "xdotool mousemove --sync --window " + window + " 75 72 mousedown 1";
    ASSERT_EQ(run(xdo), 0);
    for (int i = 1; i <= 10; ++i) {
        const std::string move = "xdotool mousemove --window " + window + " " +
                                 std::to_string(75 + 5 * i) + " " + std::to_string(72 - 5 * i);
        EXPECT_EQ(run(move), 0); // the release below must come whatever happens
    }
    ASSERT_EQ(run("xdotool mouseup 1"), 0);

    // The release ends the gesture; the moves came before it.
    const std::vector<std::string> after =
        host.dumpUntil([](const std::vector<std::string>& lines) {
            return !lines.empty() && lines.back() == "end 0";
        });
    ASSERT_GE(after.size(), 23u);
    EXPECT_NE(after[1], before[1]) << "parameter 0 changed";
    float value = -1;
    ASSERT_EQ(std::sscanf(after[1].c_str(), "param 0 %f", &value), 1);
    float start = -1;
    std::sscanf(before[1].c_str(), "param 0 %f", &start);
    EXPECT_NEAR(value, std::min(1.0f, start + 0.5f), 1e-4);
    std::vector<std::string> requests(after.begin() + 23, after.end());
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.front(), "begin 0");
    EXPECT_EQ(requests.back(), "end 0");
    for (size_t i = 1; i + 1 < requests.size(); ++i)
        EXPECT_EQ(requests[i].rfind("automate 0 ", 0), 0u) << requests[i];
}

TEST(EditHost, ScreenshotRunWritesAPictureOfTheEditorsSizeAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    const std::string png = testing::TempDir() + "edit_host_shot.png";
    std::remove(png.c_str());
    HostProcess host({K27_EDIT_HOST, "--screenshot", png, "--after", "5", K27_PLUGIN});
    ASSERT_TRUE(host.waitExit(kDeadlineMs));
    EXPECT_TRUE(WIFEXITED(host.exitStatus) && WEXITSTATUS(host.exitStatus) == 0);
    // 901 x 223 in the PNG header.
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char header[24] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    const auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be32(16), 901);
    EXPECT_EQ(be32(20), 223);
}

TEST(EditHost, ABadPluginPathIsAClearError) {
    HostProcess host({K27_EDIT_HOST, "/nonexistent/plugin.so"});
    ASSERT_TRUE(host.waitExit(kDeadlineMs));
    EXPECT_TRUE(WIFEXITED(host.exitStatus));
    EXPECT_EQ(WEXITSTATUS(host.exitStatus), 3);
}
