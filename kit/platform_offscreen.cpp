// The offscreen platform: the frame's image is the whole picture; events come
// from the caller (kit/offscreen.h).
#include "kit/platform.h"

namespace k27::kit {

namespace {
class OffscreenWindow final : public PlatformWindow {
  public:
    void show(const CRect&) override {}
    void resize() override {}
    void pollEvents() override {}
    void setKeyboardFocus(bool) override {}
    bool openPopup(PopupMenu&) override { return true; }
    void showPopup(PopupMenu&) override {}
    void closePopup() override {}
    bool openDialog(FileDialog&) override { return true; }
    void showDialog(FileDialog&) override {}
    void closeDialog() override {}
};
} // namespace

std::unique_ptr<PlatformWindow> createOffscreenWindow(CFrame&) {
    return std::make_unique<OffscreenWindow>();
}

} // namespace k27::kit
