// The kit editor base that cegui derives from.
#pragma once

#if __has_include("kit/vstgui.h")
#include "kit/vstgui.h"
namespace k27 {
using EditorBase = AEffGUIEditor;
}
#else
// Until the GUI kit lands the editor stands on its own: nothing can be opened.
namespace k27 {
class EditorBase {
  public:
    explicit EditorBase(void*) {}
    virtual ~EditorBase() = default;
    virtual void setParameter(int, float) {}
    virtual void postUpdate() {}
};
} // namespace k27
#endif
