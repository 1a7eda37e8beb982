// The LV2 face's editor: the same panel the VST 2 face shows, as an X11 UI embedded in the
// host's parent window. It reaches the plug-in only through ports, so it works where the host
// runs it in another process:
//  - knob gestures write the control ports in port units (display units), with the host's touch
//    notifications around them where the host offers ui:touch;
//  - the program bar's operations are patch messages on the control atom port; the plug-in's
//    notices on its notify port (current program, its values, the names) come back through
//    port_event and go to the editor;
//  - the meters and the modulation light read the output control ports.
//
// Threads: everything here runs on the host's UI thread (instantiate, port_event, idle,
// cleanup), so the UI needs no lock.
#include "lv2/messages.h"
#include "lv2/port_map.h"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/log/log.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include "core/engine_runner.h"
#include "config_folder.h"
#include "editor/editor_seam.h"
#include "editor/reverb_gui.h"

#include <X11/Xlib.h> // after the LV2 headers: its macros (Bool, None) clash with them
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace k27::lv2 {

namespace {

// The default bank file the VST 2 face reads and writes too.
std::string defaultBankPath() {
    const std::string folder = configFolder();
    return folder.empty() ? folder : folder + "/K27_def.fxb";
}

class K27Ui final : public EditorHost {
  public:
    K27Ui(LV2UI_Write_Function write, LV2UI_Controller controller, LV2_URID_Map* map)
        : write(write), controller(controller), ids(map) {
        lv2_atom_forge_init(&forge, map);
        std::fill(std::begin(ports), std::end(ports), 0.0f);
        for (int32_t i = 0; i < kParamCount; ++i)
            ports[i] = portMap.range(i).minimum;
        for (auto& name : names)
            std::snprintf(name, kProgramNameSize, "  ");
    }

    // ---- EditorHost ----
    void parameterNow(int32_t index, float& normalized, float& display) override {
        if (index < 0 || index >= kParamCount) return;
        normalized = portMap.normalized(index, ports[index]);
        display = portMap.display(index, normalized);
    }
    void beginEdit(int32_t index) override { gesture(index, true); }
    void automate(int32_t index, float normalized) override {
        if (index < 0 || index >= kParamCount) return;
        ports[index] = portMap.portValue(index, std::clamp(normalized, 0.0f, 1.0f));
        write(controller, kFirstControl + static_cast<uint32_t>(index), sizeof(float), 0,
              &ports[index]);
    }
    void endEdit(int32_t index) override { gesture(index, false); }
    void setParameter(int32_t index, float normalized) override {
        if (index < 0 || index >= kParamCount) return;
        const float before = ports[index];
        const float after = portMap.portValue(index, std::clamp(normalized, 0.0f, 1.0f));
        if (before == after) return;
        beginEdit(index);
        automate(index, normalized);
        endEdit(index);
    }

    int32_t currentProgram() override { return current; }
    void programName(int32_t program, char* name) override {
        if (program < 0 || program >= kNumPrograms || !name) return;
        std::memcpy(name, names[program], kProgramNameSize);
    }
    void selectProgram(int32_t program) override {
        if (program < 0 || program >= kNumPrograms) return;
        current = program; // the plug-in confirms with the program's values
        send(RequestKind::SelectProgram, program);
    }
    void copyCurrentProgramTo(int32_t destination) override {
        if (destination < 0 || destination >= kNumPrograms) return;
        if (destination != current) {
            std::memcpy(names[destination], names[current], kProgramNameSize);
            names[destination][0] = ' ';
        }
        send(RequestKind::CopyTo, destination);
    }
    void renameCurrentProgram(const char* name) override {
        if (!name) return;
        std::snprintf(names[current], kProgramNameSize, "%s", name);
        send(RequestKind::Rename, 0, name);
    }
    void setFavouriteMark(int32_t program, char mark) override {
        if (program < 0 || program >= kNumPrograms) return;
        names[program][0] = mark;
        send(RequestKind::Favourite, program, nullptr, mark);
    }

    // LV2 hosts offer plug-in UIs no file selector: the editor's own dialog chooses the files.
    bool hostCanSelectFiles() override { return false; }
    int32_t fileActionAt(FileAction action, const char* path) override {
        if (path == nullptr || path[0] == '\0') return -1;
        switch (action) {
        case FileAction::SaveBank:
            send(RequestKind::SaveBank, 0, path);
            return 0;
        case FileAction::LoadBank:
            send(RequestKind::LoadBank, 0, path);
            return 0;
        case FileAction::SaveProgram:
            send(RequestKind::SaveProgram, 0, path);
            return 0;
        case FileAction::LoadProgram:
            send(RequestKind::LoadProgram, 0, path);
            return 0;
        default:
            return fileAction(action);
        }
    }
    const char* defaultBankFile() override {
        bankFile = defaultBankPath();
        return bankFile.c_str();
    }
    int32_t fileAction(FileAction action) override {
        const std::string bank = defaultBankPath();
        switch (action) {
        case FileAction::SaveDefaultBank:
            return bank.empty() ? -1 : (send(RequestKind::SaveBank, 0, bank.c_str()), 0);
        case FileAction::LoadDefaultBank:
            return bank.empty() ? -1 : (send(RequestKind::LoadBank, 0, bank.c_str()), 0);
        case FileAction::RestoreFactory:
            send(RequestKind::RestoreFactory);
            return 0;
        default:
            return -3; // a chosen file needs a file selector
        }
    }

    EditorViewState& viewState() override { return viewWords; }
    EngineMeters* meters() override { return &levels; }

    // ---- the host's side ----
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format == 0 && size == sizeof(float)) {
            float value = 0.0f;
            std::memcpy(&value, buffer, sizeof value);
            if (port >= kFirstControl && port < kFirstMeter) {
                const auto index = static_cast<int32_t>(port - kFirstControl);
                ports[index] = value;
                tellParameter(index);
            } else if (port >= kFirstMeter && port < kFirstMeter + ModLight) {
                std::atomic<float>* cells[4] = {&levels.inPeakL, &levels.inPeakR, &levels.outPeakL,
                                                &levels.outPeakR};
                std::atomic<float>& cell = *cells[port - kFirstMeter];
                // The meter clears its cell when it draws: keep the highest peak until then.
                if (value > cell.load(std::memory_order_relaxed))
                    cell.store(value, std::memory_order_relaxed);
            } else if (port == kFirstMeter + ModLight) {
                levels.lfoPositive.store(value > 0.5f ? 1 : 0, std::memory_order_relaxed);
            }
        } else if (port == kNotifyOut && format == ids.atomEventTransfer &&
                   size >= sizeof(LV2_Atom)) {
            notice(parseNotice(ids, static_cast<const LV2_Atom*>(buffer), size));
        }
    }

    // Sends a message to the control port.
    void send(RequestKind kind, int32_t program = 0, const char* text = nullptr, char mark = ' ') {
        const Request r = makeRequest(kind, program, text, mark);
        if (r.textSize > kMaxPathSize) return;
        lv2_atom_forge_set_buffer(&forge, message, sizeof message);
        if (!forgeRequest(forge, ids, r)) return;
        const auto* atom = reinterpret_cast<const LV2_Atom*>(message);
        write(controller, kControlIn, static_cast<uint32_t>(sizeof(LV2_Atom) + atom->size),
              ids.atomEventTransfer, message);
    }

    LV2UI_Touch* touch = nullptr;
    std::unique_ptr<reverb_gui> editor;

  private:
    void gesture(int32_t index, bool grabbed) {
        if (touch && index >= 0 && index < kParamCount)
            touch->touch(touch->handle, kFirstControl + static_cast<uint32_t>(index), grabbed);
    }
    void tellParameter(int32_t index) {
        if (!editor) return;
        float normalized = 0.0f, display = 0.0f;
        parameterNow(index, normalized, display);
        editor->parameterChanged(index, normalized, display);
    }
    void notice(const Notice& n) {
        switch (n.kind) {
        case Notice::Program:
            current = n.number;
            if (editor) editor->programChanged(n.number);
            break;
        case Notice::Values:
            // A program change in the plug-in: the host's ports follow, so that its controls,
            // automation and saved session agree with what sounds.
            for (int32_t i = 0; i < kParamCount; ++i) {
                if (ports[i] == n.values[i]) continue;
                ports[i] = n.values[i];
                write(controller, kFirstControl + static_cast<uint32_t>(i), sizeof(float), 0,
                      &ports[i]);
                tellParameter(i);
            }
            break;
        case Notice::NameOf:
            std::snprintf(names[n.number], kProgramNameSize, "%s", n.name);
            if (editor) editor->programRenamed(n.number, names[n.number]);
            break;
        default:
            break;
        }
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    MessageUrids ids;
    PortMap portMap;
    LV2_Atom_Forge forge;
    alignas(8) uint8_t message[kMaxPathSize + 256];
    float ports[kParamCount];
    int32_t current = 0;
    char names[kNumPrograms][kProgramNameSize];
    EngineMeters levels;
    std::string bankFile; // what defaultBankFile() last answered
    EditorViewState viewWords;
};

void logError(LV2_Log_Log* log, LV2_URID_Map* map, const char* text) {
    if (log && map)
        log->printf(log->handle, map->map(map->handle, LV2_LOG__Error), "K27 Reverb UI: %s\n",
                    text);
    else
        std::fprintf(stderr, "K27 Reverb UI: %s\n", text);
}

// The children of `parent` now.
std::set<Window> childrenOf(Display* display, Window parent) {
    std::set<Window> out;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count)) {
        out.insert(children, children + count);
        if (children) XFree(children);
    }
    return out;
}

// The window size the host asks of its plug-in UIs (ui:scaleFactor, 1.0 at 100 %), or 0.
double hostScaleFactor(const LV2_Options_Option* options, LV2_URID_Map* map) {
    if (options == nullptr || map == nullptr) return 0;
    const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o)
        if (o->key == scaleFactor && o->type == atomFloat && o->size == sizeof(float) &&
            o->value != nullptr) {
            const float factor = *static_cast<const float*>(o->value);
            return std::isfinite(factor) && factor > 0 ? factor : 0;
        }
    return 0;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    LV2_URID_Map* map = nullptr;
    LV2UI_Resize* resize = nullptr;
    LV2UI_Touch* touch = nullptr;
    LV2_Log_Log* log = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        if (!(*f)->URI) continue;
        if (std::strcmp((*f)->URI, LV2_UI__parent) == 0)
            parent = (*f)->data;
        else if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_UI__resize) == 0)
            resize = static_cast<LV2UI_Resize*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_UI__touch) == 0)
            touch = static_cast<LV2UI_Touch*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_LOG__log) == 0)
            log = static_cast<LV2_Log_Log*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
    if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0) {
        logError(log, map, "this UI belongs to another plug-in");
        return nullptr;
    }
    if (!map) {
        logError(log, map, "the host offers no urid:map, which the UI needs");
        return nullptr;
    }
    if (!parent) {
        logError(log, map, "the host offers no ui:parent window to embed the editor in");
        return nullptr;
    }
    if (!write) {
        logError(log, map, "the host gives no write function");
        return nullptr;
    }

    auto ui = std::unique_ptr<K27Ui>(new (std::nothrow) K27Ui(write, controller, map));
    if (!ui) return nullptr;
    ui->touch = touch;
    ui->editor.reset(new (std::nothrow) reverb_gui(*ui, nullptr));
    if (!ui->editor) return nullptr;
    ui->editor->setHostScale(hostScaleFactor(options, map));

    // The editor makes its own child window of the parent: find it among the parent's children
    // (the widget a host resizes and reads the size hints of).
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        logError(log, map, "cannot connect to the X server");
        return nullptr;
    }
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    const std::set<Window> before = childrenOf(display, parentWindow);
    if (!ui->editor->open(parent)) {
        XCloseDisplay(display);
        logError(log, map, "the editor window could not be made in the host's parent window");
        return nullptr;
    }
    XSync(display, False);
    Window child = 0;
    for (const Window w : childrenOf(display, parentWindow))
        if (!before.count(w)) child = w;
    ERect* rect = nullptr;
    ui->editor->getRect(&rect);
    const int width = rect ? rect->right - rect->left : 0;
    const int height = rect ? rect->bottom - rect->top : 0;
    if (child) {
        // A fixed size: hosts that read the hints neither stretch nor shrink the panel.
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize | PBaseSize;
        hints.min_width = hints.max_width = hints.base_width = width;
        hints.min_height = hints.max_height = hints.base_height = height;
        XSetWMNormalHints(display, child, &hints);
        XSync(display, False);
    }
    XCloseDisplay(display);
    if (resize && width > 0) resize->ui_resize(resize->handle, width, height);
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(child));

    // The bank as the plug-in has it: names, current program and values.
    ui->send(RequestKind::SendBank);
    return ui.release();
}

void cleanup(LV2UI_Handle handle) {
    auto* ui = static_cast<K27Ui*>(handle);
    if (ui->editor) ui->editor->close();
    ui->editor.reset();
    delete ui;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    if (buffer) static_cast<K27Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    auto* ui = static_cast<K27Ui*>(handle);
    if (ui->editor) ui->editor->idle();
    return 0;
}

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

} // namespace k27::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &k27::lv2::kDescriptor : nullptr;
}
