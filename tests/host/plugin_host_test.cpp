// The plug-in host itself: loading errors, routing of callbacks between several loaded instances
// (including requests made before the host knows the effect), process level, file selector.
#include "host/plugin_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFakeModule = K27_FAKE_PLUGIN;

TEST(PluginHostLoading, FailuresSayWhy) {
    k27::PluginHost missing;
    EXPECT_FALSE(missing.load("/nonexistent/folder/none.so"));
    EXPECT_NE(missing.lastError().find("/nonexistent/folder/none.so"), std::string::npos);
    EXPECT_EQ(missing.effect(), nullptr);

    k27::PluginHost oldHost;
    oldHost.setHostVersion(0);
    EXPECT_FALSE(oldHost.load(kFakeModule));
    EXPECT_NE(oldHost.lastError().find("returned null"), std::string::npos) << oldHost.lastError();
    EXPECT_EQ(oldHost.effect(), nullptr);
}

TEST(PluginHostLoading, SeveralInstancesGetTheirOwnAnswersAndLogs) {
    k27::PluginHost yes, no;
    yes.setCanDo("openFileSelector", 1);
    ASSERT_TRUE(yes.load(kFakeModule)) << yes.lastError(); // found through `main`
    ASSERT_TRUE(no.load(kFakeModule)) << no.lastError();

    // The constructor asked before either host knew its record.
    EXPECT_EQ(yes.effect()->version, 1);
    EXPECT_EQ(no.effect()->version, 0);
    for (k27::PluginHost* host : {&yes, &no}) {
        auto log = host->requests();
        ASSERT_EQ(log.size(), 2u); // version from the entry point, then canDo
        EXPECT_EQ(log[0].opcode, audioMasterVersion);
        EXPECT_EQ(log[1].opcode, audioMasterCanDo);
        EXPECT_EQ(log[1].text, "openFileSelector");
    }

    // Audio calls see the real-time level, other calls the user level.
    float left[4] = {}, right[4] = {};
    float* channels[2] = {left, right};
    yes.processReplacing(channels, channels, 4);
    EXPECT_EQ(left[0], kVstProcessLevelRealtime);
    EXPECT_EQ(yes.dispatch(effVendorSpecific, 2), kVstProcessLevelUser);
    EXPECT_EQ(no.countRequests(audioMasterGetCurrentProcessLevel), 0u);

    EXPECT_EQ(yes.close(), 1);
    EXPECT_EQ(yes.effect(), nullptr);
}

TEST(PluginHostServices, FileSelectorIsAnsweredByTheConfiguredFunction) {
    k27::PluginHost host;
    std::string seenTitle;
    bool accept = true;
    host.setFileSelector([&](VstFileSelect* select) {
        seenTitle = select->title;
        if (!accept) return false;
        std::snprintf(select->returnPath, select->sizeReturnPath, "/tmp/chosen.fxb");
        return true;
    });
    ASSERT_TRUE(host.load(kFakeModule)) << host.lastError();

    char path[256] = {};
    EXPECT_EQ(host.dispatch(effVendorSpecific, 1, 0, path), 1);
    EXPECT_STREQ(path, "/tmp/chosen.fxb");
    EXPECT_EQ(seenTitle, "Pick");
    EXPECT_EQ(host.requests().back().text, "Pick");

    accept = false;
    EXPECT_EQ(host.dispatch(effVendorSpecific, 1, 0, path), 0);
}

} // namespace
