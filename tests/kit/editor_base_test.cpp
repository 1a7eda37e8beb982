// The kit's editor base: what the host and the effect see of it, and a whole
// editor opened and closed through it on the offscreen platform.
#include <atomic>
#include <thread>

#include "kit_test_support.h"
#include "vst/audioeffect.h"

using namespace kittest;
namespace off = k27::kit::offscreen;

namespace {

// Only begin-edit and end-edit calls are recorded, as (opcode, parameter index). The list is
// global because the host callback is a plain function with no context pointer, and SetUp clears
// it before each test.
std::vector<std::pair<int32_t, int32_t>> hostCalls; // (opcode, index)

// Answers the version query with 2400 and every other opcode with 0, so begin and end edit return
// 0 after being recorded.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
    if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        hostCalls.emplace_back(opcode, index);
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Raised by CountedKnob's five-argument constructor and lowered by its destructor, so it reads 0
// once every knob built that way has been deleted.
std::atomic<int> liveViews{0};

// A knob that counts its instances, so a test sees every view freed.
class CountedKnob : public CKnob {
  public:
    using CKnob::CKnob;
    CountedKnob(const CRect& r, CControlListener* l, int32_t tag, CBitmap* cap, CBitmap* handle)
        : CKnob(r, l, tag, cap, handle) {
        ++liveViews;
    }
    ~CountedKnob() override { --liveViews; }
};

// The smallest editor on the kit: a frame with two knobs.
class TinyEditor : public AEffGUIEditor, public CControlListener {
  public:
    // The rect is 200 by 120, the same size as the frame that open builds, so the host sees the
    // editor's size through getRect before any open.
    explicit TinyEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
        rect.top = 0;
        rect.left = 0;
        rect.bottom = 120;
        rect.right = 200;
    }
    bool open(void* parent) override {
        // On failure the frame is deleted and set to null before returning false, so later calls
        // find no half-made frame.
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 200, 120), parent, this);
        if (!frame->isOpen()) {
            delete frame;
            frame = nullptr;
            return false;
        }
        CBitmap* cap = solidBitmap(26, 26, 0xD0D0D0);
        CBitmap* handle = solidBitmap(4, 4, 0xFF0000);
        // The two knobs span x 20 to 46 and x 60 to 86, with y 20 to 46 for both, and take tags 0
        // and 1. The drag at x 73 therefore lands on knob 1, and the click at (30, 30) lands on
        // knob 0.
        for (int i = 0; i < 2; ++i)
            frame->addView(
                new CountedKnob(CRect(20 + 40 * i, 20, 46 + 40 * i, 46), this, i, cap, handle));
        // This function's own references to the two bitmaps are dropped once both knobs have been
        // built.
        cap->forget();
        handle->forget();
        return true;
    }
    // After this call the tests expect getFrame to return null, so the base's close is what
    // deletes the frame here.
    void close() override { AEffGUIEditor::close(); }
    // The update count is what the posted-update test reads, and it expects exactly one update.
    void update() override { ++updates; }
    void valueChanged(CDrawContext*, CControl* control) override {
        changes.emplace_back(control->getTag(), control->getValue());
    }
    int updates = 0;
    std::vector<std::pair<int32_t, float>> changes;
};

class EditorBaseTest : public ::testing::Test {
  protected:
    // The offscreen platform is chosen before the editor exists, so every frame this editor opens
    // is built offscreen. TearDown switches back to X11.
    void SetUp() override {
        k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
        hostCalls.clear();
        effect = std::make_unique<AudioEffect>(hostCallback, 1, 2);
        editor = new TinyEditor(effect.get()); // the effect owns and deletes it
    }
    void TearDown() override {
        // Resetting the effect also deletes the editor, which the effect owns.
        effect.reset();
        k27::kit::setDefaultPlatform(k27::kit::PlatformKind::X11);
    }
    std::unique_ptr<AudioEffect> effect;
    TinyEditor* editor = nullptr;
};

} // namespace

TEST_F(EditorBaseTest, RectAndKnobModeAnswerTheHost) {
    ERect* r = nullptr;
    EXPECT_TRUE(editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 200);
    EXPECT_EQ(r->bottom, 120);
    EXPECT_EQ(effect->getEditor(), editor);
    for (int32_t mode : {0, 1, 2}) {
        EXPECT_EQ(editor->setKnobMode(mode), 1);
        EXPECT_EQ(editor->getKnobMode(), mode);
    }
    // Modes outside 0 to 2 get 0 and leave the last accepted mode, 2, in place.
    EXPECT_EQ(editor->setKnobMode(3), 0);
    EXPECT_EQ(editor->setKnobMode(-1), 0);
    EXPECT_EQ(editor->getKnobMode(), 2);
}

TEST_F(EditorBaseTest, KnobDragReachesTheHostAsBeginAndEndEdit) {
    ASSERT_TRUE(editor->open(nullptr));
    editor->setKnobMode(2);
    // This drags knob 1 100 pixels straight up in mode 2, which must leave its value at 0.5. The
    // host must see the knob's tag as the parameter index in exactly one begin-edit and end-edit
    // pair.
    off::drag(editor->getFrame(), CPoint(73, 33), CPoint(73, -67));
    ASSERT_FALSE(editor->changes.empty());
    EXPECT_EQ(editor->changes.back(), std::make_pair(1, 0.5f));
    EXPECT_EQ(hostCalls, (std::vector<std::pair<int32_t, int32_t>>{{audioMasterBeginEdit, 1},
                                                                   {audioMasterEndEdit, 1}}));
    editor->close();
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST_F(EditorBaseTest, PostedUpdatesRunOnceAtTheNextIdleWhateverThreadPostedThem) {
    ASSERT_TRUE(editor->open(nullptr));
    // Two posts from another thread, joined before idle, must collapse into a single update at the
    // first idle, and the second idle must add none.
    std::thread([this] {
        editor->postUpdate();
        editor->postUpdate();
    }).join();
    editor->idle();
    editor->idle();
    EXPECT_EQ(editor->updates, 1);
    editor->close();
    editor->idle(); // closed: nothing to do, nothing breaks
}

TEST_F(EditorBaseTest, ThousandOpenCloseCyclesFreeEveryView) {
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        // Every hundredth cycle, a left click with the control key on knob 0 exercises event
        // handling before the close.
        if (i % 100 == 0) off::click(editor->getFrame(), 30, 30, kLButton | kControl);
        editor->close();
    }
    // A count of 0 after 1000 cycles shows each close freed both knobs of that cycle.
    EXPECT_EQ(liveViews.load(), 0);
    // An editor left open is closed with the effect.
    ASSERT_TRUE(editor->open(nullptr));
    effect.reset();
    EXPECT_EQ(liveViews.load(), 0);
}
