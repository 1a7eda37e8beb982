// k27-render: runs audio files through the K27 Reverb plug-in from the command line, loading the
// module exactly as a host does.
#include "tools/render/analysis.h"
#include "common/atomic_file.h"
#include "tools/render/audio_file.h"
#include "tools/render/exit_codes.h"
#include "tools/render/names.h"
#include "tools/render/options.h"
#include "tools/render/param_search.h"
#include "tools/render/plot.h"
#include "tools/render/plugin_instance.h"
#include "tools/render/plugin_locator.h"
#include "tools/render/preset_file.h"
#include "tools/render/progress.h"
#include "tools/render/render.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace k27::render;
using k27::AtomicFile;
using k27::discardAllTemporaryFiles;
using k27::sameFile;
namespace an = k27::analysis;

namespace {

// Set by the signal handler, read by the render loop: it must be lock-free to be touched from
// a handler at all.
std::atomic<bool> gStop{false};
// Compilation fails if this platform's atomic bool would need a lock.
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler only raises the flag. The render loop and rt60Table poll it, and relaxed order is
// enough because nothing else is published with it.
void onSignal(int) {
    gStop.store(true, std::memory_order_relaxed);
}

// An error that ends the run: its exit code and one line of text.
struct Failure {
    // The default code means success. The bool conversion is true only on failure, so `if (Failure
    // f = step())` passes an error up and ignores success.
    ExitCode code = kExitOk;
    std::string message;
    explicit operator bool() const { return code != kExitOk; }
};

Failure fail(ExitCode code, std::string message) {
    return {code, std::move(message)};
}

void warn(const std::string& text) {
    std::fprintf(stderr, "k27-render: warning: %s\n", text.c_str());
}

// Embedded quotes are not escaped.
std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Only spaces are stripped: "  Hall " becomes "Hall", and an empty or all-space string becomes "".
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// %g prints six significant digits without trailing zeros: 0.5 becomes "0.5" and 1234567 becomes
// "1.23457e+06".
std::string formatValue(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// prepare() checks files and the format once, then run() dispatches to exactly one mode. o_ is a
// reference, so the Options must outlive the App, as they do in main.
class App {
  public:
    explicit App(const Options& o) : o_(o) {}
    int run();

  private:
    Failure prepare();
    Failure loadPlugin(PluginInstance& plugin, double rate);
    Failure applySound(PluginInstance& plugin);
    Failure applyBank(PluginInstance& plugin);
    Failure selectProgram(PluginInstance& plugin);
    Failure applyProgramFile(PluginInstance& plugin);
    Failure applyAssignment(PluginInstance& plugin, const Assignment& a);
    Failure resolveParam(PluginInstance& plugin, const Assignment& a, int32_t& index);
    Failure renderAudio();
    Failure listPrograms();
    Failure listParams();
    Failure rt60Table();
    void verbose(const std::string& text) const {
        if (o_.verbose) std::fprintf(stderr, "k27-render: %s\n", text.c_str());
    }
    // The program number is shown 1-based, for example: program 3 "Hall".
    std::string soundName(PluginInstance& plugin) {
        return "program " + std::to_string(plugin.program() + 1) + " " +
               quoted(printableText(trim(visibleProgramName(plugin.programName()))));
    }

    const Options& o_;
    std::string pluginPath_;
    AudioReader reader_;
    OutputFormat format_;
    // The bank is read and checked once, on the first applyBank, and then reused from bank_ by
    // later instances such as the rows of rt60Table.
    std::vector<PresetProgram> bank_;
    bool bankLoaded_ = false;
    // rt60Table loads many instances, but the damaged-bank warning is printed only once per run.
    bool keptBankTold_ = false;
    int outputFd_ = -1; // "-": standard output, as it was before our own text went to stderr
};

// The order matters: the plug-in path, the terminal check, the input, the same-file check, the
// stdout swap, the plot clash, then the format. Every check fails before any plug-in is loaded.
Failure App::prepare() {
    // An explicit --plugin is taken as given; otherwise the search decides.
    pluginPath_ = o_.plugin.empty() ? findPlugin() : o_.plugin;
    if (pluginPath_.empty()) {
        std::string looked;
        for (const std::string& c : pluginCandidates())
            looked += (looked.empty() ? "" : ", ") + c;
        return fail(kExitPlugin,
                    "no plug-in found (looked for " + looked + "); name one with --plugin PATH");
    }
    // Only render and impulse modes write audio, so the list modes ignore an output of "-".
    const bool toStdout = o_.output == "-" && (o_.mode == Mode::Render || o_.mode == Mode::Impulse);
    if (toStdout && isatty(STDOUT_FILENO))
        return fail(kExitOutput, "-: standard output is a terminal; redirect it or name a file");
    if (o_.mode == Mode::Render) {
        std::string why;
        // The input is opened here because the render needs its rate and the format choice needs
        // its format.
        if (!reader_.open(o_.input, why))
            return fail(kExitInput, (o_.input == "-" ? "standard input" : o_.input) + ": " + why);
        // Comparing strings catches the same name even before the file exists; sameFile catches
        // different names that reach one file.
        if (o_.input != "-" && o_.output != "-" &&
            (o_.output == o_.input || sameFile(o_.input, o_.output)))
            return fail(kExitOutput, o_.output + ": is the input file; choose another name");
    }
    if (toStdout) {
        // The audio goes to standard output; every line of our own goes to stderr.
        outputFd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (outputFd_ < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
            return fail(kExitOutput, std::string("-: ") + std::strerror(errno));
    }
    if (o_.mode == Mode::Render || o_.mode == Mode::Impulse) {
        // The plot must not replace the output, or in render mode the input.
        if (!o_.plot.empty() &&
            (o_.plot == o_.output || sameFile(o_.plot, o_.output) ||
             (o_.mode == Mode::Render && (o_.plot == o_.input || sameFile(o_.plot, o_.input)))))
            return fail(kExitUsage, "--plot " + o_.plot + ": names an audio file of this run");
        std::string why;
        // A null request lets chooseOutputFormat decide from the name and the input's format.
        const SampleFormat* requested = o_.format ? &*o_.format : nullptr;
        // Standard output carries WAV, whatever the input's container.
        const std::string named = toStdout ? std::string("standard output.wav") : o_.output;
        // Impulse mode has no reader, so 0 stands in place of an input format.
        if (!chooseOutputFormat(named, o_.mode == Mode::Render ? reader_.format() : 0, requested,
                                format_, why))
            return fail(kExitUsage, o_.output + ": " + why);
    }
    return {};
}

// The instance is started at the run's rate and block size before anything else touches it.
Failure App::loadPlugin(PluginInstance& plugin, double rate) {
    std::string why;
    if (!plugin.load(pluginPath_, why)) return fail(kExitPlugin, pluginPath_ + ": " + why);
    plugin.start(rate, o_.block);
    const std::string kept = plugin.keptDefaultBank();
    if (!kept.empty() && !keptBankTold_) {
        keptBankTold_ = true;
        warn("the plug-in's default bank was damaged; it is kept as " + printableText(kept) +
             " and the new one holds every program it still gave");
    }
    return {};
}

// Without --fxb this does nothing. The first call checks the file against this plug-in's id,
// version, program count and parameter count, and caches it. Every call then writes all the cached
// programs into the given instance and leaves program 0 selected.
Failure App::applyBank(PluginInstance& plugin) {
    if (o_.fxb.empty()) return {};
    if (!bankLoaded_) {
        const PresetTarget target{plugin.uniqueId(), plugin.version(), plugin.numPrograms(),
                                  plugin.numParams()};
        std::string why;
        if (!readFxb(o_.fxb, target, bank_, why)) return fail(kExitInput, o_.fxb + ": " + why);
        int outside = 0;
        // The negated range test also counts NaN as outside.
        for (const PresetProgram& p : bank_)
            for (float v : p.values)
                outside += !(v >= 0.0f && v <= 1.0f);
        if (outside > 0)
            warn(o_.fxb + ": " + std::to_string(outside) +
                 " values outside 0..1 are clipped by the plug-in");
        bankLoaded_ = true;
        verbose("bank " + o_.fxb + " loaded");
    }
    // As the plug-in's own bank load does: each program selected, named and given its values.
    for (size_t n = 0; n < bank_.size(); ++n) {
        // The name and values apply to the current program, so the program has to be selected
        // first.
        plugin.setProgram(int32_t(n));
        plugin.setProgramName(bank_[n].name);
        for (size_t p = 0; p < bank_[n].values.size(); ++p)
            plugin.setParameter(int32_t(p), bank_[n].values[p]);
    }
    plugin.setProgram(0);
    return {};
}

// A numeric spec is 1-based; anything else is matched against the visible program names.
Failure App::selectProgram(PluginInstance& plugin) {
    if (!o_.program) return {};
    const std::string& spec = *o_.program;
    const int32_t count = plugin.numPrograms();
    const bool numeric = std::all_of(spec.begin(), spec.end(), ::isdigit);
    int32_t index = -1;
    if (numeric) {
        // More than six digits is treated as out of range, which keeps stol clear of overflow. "0"
        // fails, and "3" selects index 2.
        const long n = spec.size() > 6 ? -1 : std::stol(spec);
        if (n < 1 || n > count)
            return fail(kExitUsage, "--program " + spec + ": programs are numbered 1 to " +
                                        std::to_string(count));
        index = int32_t(n - 1);
    } else {
        std::vector<std::string> names;
        for (const std::string& s : plugin.programNames())
            names.push_back(visibleProgramName(s));
        // The first match is the lower number: the send version of a name both halves carry.
        index = findName(spec, names);
        if (index < 0) {
            std::string text = "--program " + quoted(spec) + ": no program of that name";
            const std::string hint = suggestionText(closeMatches(spec, names));
            // Close names, if there are any, replace the pointer to --list-programs.
            text += hint.empty() ? " (see --list-programs)" : "; " + hint;
            return fail(kExitUsage, text);
        }
    }
    plugin.setProgram(index);
    verbose("selected " + soundName(plugin));
    return {};
}

// The file goes into whichever program is current, which is after --program because applySound
// calls that first.
Failure App::applyProgramFile(PluginInstance& plugin) {
    if (o_.fxp.empty()) return {};
    const PresetTarget target{plugin.uniqueId(), plugin.version(), plugin.numPrograms(),
                              plugin.numParams()};
    PresetProgram p;
    std::string why;
    if (!readFxp(o_.fxp, target, p, why)) return fail(kExitInput, o_.fxp + ": " + why);
    int outside = 0;
    for (float v : p.values)
        outside += !(v >= 0.0f && v <= 1.0f);
    if (outside > 0)
        warn(o_.fxp + ": " + std::to_string(outside) +
             " values outside 0..1 are clipped by the plug-in");
    // As the plug-in's own program load does: the current program keeps its favourite slot.
    const int32_t current = plugin.program();
    const std::string stored = plugin.programName();
    // The current program is selected again before its name and values are written.
    plugin.setProgram(current);
    std::string name = p.name;
    // Only the first character of the file's name is replaced, so a stored "3 Hall" and a file
    // name "  Room" give "3 Room". An empty name on either side is left unchanged.
    if (!name.empty() && !stored.empty()) name[0] = stored[0];
    plugin.setProgramName(name);
    for (size_t i = 0; i < p.values.size(); ++i)
        plugin.setParameter(int32_t(i), p.values[i]);
    verbose("program file " + o_.fxp + " loaded into program " + std::to_string(current + 1));
    return {};
}

// Unlike programs, parameters are numbered from 0: with 10 parameters, "12" fails with the range 0
// to 9.
Failure App::resolveParam(PluginInstance& plugin, const Assignment& a, int32_t& index) {
    const int32_t count = plugin.numParams();
    const std::string name = trim(a.name);
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const long n = name.size() > 6 ? -1 : std::stol(name);
        if (n < 0 || n >= count)
            return fail(kExitUsage, a.option + ": parameters are numbered 0 to " +
                                        std::to_string(count - 1) + " (see --list-params)");
        index = int32_t(n);
        return {};
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(plugin.paramName(i));
    index = findName(name, names);
    if (index < 0) {
        std::string text = a.option + ": no parameter named " + quoted(name);
        const std::string hint = suggestionText(closeMatches(name, names));
        text += hint.empty() ? " (see --list-params)" : "; " + hint;
        return fail(kExitUsage, text);
    }
    return {};
}

// With a normalized value the number is used directly after clamping. With a display value it is
// mapped through the known curve, or else found by probing the plug-in's own display.
Failure App::applyAssignment(PluginInstance& plugin, const Assignment& a) {
    int32_t index = 0;
    if (Failure f = resolveParam(plugin, a, index)) return f;
    const std::string name = plugin.paramName(index);
    if (!a.display) {
        float v = float(a.value);
        if (v < 0.0f || v > 1.0f) {
            v = std::clamp(v, 0.0f, 1.0f);
            warn(a.option + ": " + formatValue(a.value) + " is outside 0..1; using " +
                 formatValue(v));
        }
        plugin.setParameter(index, v);
        verbose(quoted(name) + " = " + trim(plugin.paramDisplay(index)) + " (normalized " +
                formatValue(v) + ")");
        return {};
    }

    const float u = float(a.value);
    // Each probe really sets the parameter, so the plug-in ends in whatever state the last probe
    // left. The final setParameter below puts back the chosen value.
    auto shown = [&](float v, float& value) {
        plugin.setParameter(index, v);
        return parseDisplayNumber(plugin.paramDisplay(index), value);
    };
    float v = 0.0f;
    bool exact = false;
    if (const ParamInfo* unit = findKnownParam(index, name)) {
        float low, high;
        displayRange(*unit, low, high);
        const std::string units = *unit->unit ? std::string(" ") + unit->unit : "";
        // Any value the range does not hold is clipped, and said so: a bound typed as shown
        // is the bound itself (both are the float nearest to it).
        if (u < low || u > high) {
            const float used = u < low ? low : high;
            char range[96];
            std::snprintf(range, sizeof range, "%g..%g%s", low, high, units.c_str());
            warn(a.option + ": " + formatValue(u) + units + " is outside " + range + "; using " +
                 formatValue(used) + units);
        }
        // The normalized result is clamped again so that rounding in the curve cannot leave 0..1.
        v = std::clamp(normalizedFromDisplay(*unit, u), 0.0f, 1.0f);
        // Trust the copied curve only if the plug-in shows what it predicts.
        float reported;
        const float predicted = displayFromNormalized(*unit, v);
        // The tolerance is 0.006 plus 0.01 % of the value: a predicted 2000 allows 0.206.
        exact = shown(v, reported) &&
                std::fabs(reported - predicted) <= 0.006f + 1e-4f * std::fabs(predicted);
        if (!exact) verbose(quoted(name) + ": display differs from the known curve; bisecting");
    }
    if (!exact) {
        float low = 0.0f, high = 0.0f;
        // The displays at 0 and 1 give the range, and fmin and fmax allow a range that falls as
        // the value rises.
        if (!shown(0.0f, low) || !shown(1.0f, high))
            return fail(kExitUsage, a.option + ": the plug-in shows no number for " + quoted(name) +
                                        "; use --param with a normalized value");
        if (u < std::fmin(low, high) || u > std::fmax(low, high))
            warn(a.option + ": " + formatValue(u) + " is outside " +
                 formatValue(std::fmin(low, high)) + ".." + formatValue(std::fmax(low, high)) +
                 "; clipped");
        v = bisectDisplay(
            [&](float x) {
                float d = 0.0f;
                // When the display does not parse, d stays 0.
                shown(x, d);
                return d;
            },
            u);
    }
    // This is set again after the probes.
    plugin.setParameter(index, v);
    verbose(quoted(name) + " = " + trim(plugin.paramDisplay(index)) + " (normalized " +
            formatValue(v) + ")");
    return {};
}

// Bank, then program, then program file, then each --param in command-line order. A later
// assignment to the same parameter overwrites an earlier one.
Failure App::applySound(PluginInstance& plugin) {
    if (Failure f = applyBank(plugin)) return f;
    if (Failure f = selectProgram(plugin)) return f;
    if (Failure f = applyProgramFile(plugin)) return f;
    for (const Assignment& a : o_.assignments)
        if (Failure f = applyAssignment(plugin, a)) return f;
    return {};
}

// Only the bank is applied here, not --program, --fxp or --param.
Failure App::listPrograms() {
    PluginInstance plugin;
    if (Failure f = loadPlugin(plugin, o_.rate)) return f;
    if (Failure f = applyBank(plugin)) return f;
    const std::vector<std::string> names = plugin.programNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        std::string mark;
        // A name such as "3 Hall", a digit 1 to 8 and then a space, gets "(favourite 3)".
        if (n.size() >= 2 && n[0] >= '1' && n[0] <= '8' && n[1] == ' ')
            mark = std::string("   (favourite ") + n[0] + ")";
        std::printf("%3zu  %s%s\n", i + 1, printableText(visibleProgramName(n)).c_str(),
                    mark.c_str());
    }
    return {};
}

// The parameters are shown after the whole sound has been applied, so they reflect every option.
Failure App::listParams() {
    PluginInstance plugin;
    if (Failure f = loadPlugin(plugin, o_.rate)) return f;
    if (Failure f = applySound(plugin)) return f;
    std::printf("Parameters of %s:\n", soundName(plugin).c_str());
    std::printf("  #  %-14s %10s %-3s  %s\n", "name", "value", "", "normalized");
    for (int32_t i = 0; i < plugin.numParams(); ++i) {
        const std::string name = plugin.paramName(i);
        const ParamInfo* unit = findKnownParam(i, name);
        std::string label = trim(plugin.paramLabel(i));
        // When the plug-in gives no label, the known unit is used instead.
        if (label.empty() && unit) label = unit->unit;
        std::printf("%3d  %-14s %10s %-3s  %.9g\n", i, name.c_str(),
                    trim(plugin.paramDisplay(i)).c_str(), label.c_str(), plugin.getParameter(i));
    }
    return {};
}

// The output is a Markdown table. A short-lived probe reads the program count, and then each
// program is rendered as an impulse in its own instance.
Failure App::rt60Table() {
    std::printf(
        "| # | Program | RT60 L (s) | RT60 R (s) | Pre-delay L (ms) | Pre-delay R (ms) |\n");
    std::printf("|---:|---|---:|---:|---:|---:|\n");
    int32_t count = 0;
    int skipped = 0;
    {
        PluginInstance probe;
        if (Failure f = loadPlugin(probe, o_.rate)) return f;
        count = probe.numPrograms();
    }
    for (int32_t p = 0; p < count; ++p) {
        // The flag is checked between programs; render() also watches it inside each row.
        if (gStop.load(std::memory_order_relaxed)) return fail(kExitInterrupted, "interrupted");
        // A fresh instance per program, exactly as --impulse --program renders it.
        PluginInstance plugin;
        if (Failure f = loadPlugin(plugin, o_.rate)) return f;
        if (!o_.fxb.empty()) {
            // Only program p of the bank matters here; loading all 128 into each fresh instance
            // would cost 128 program changes per row. Selecting p again afterwards resets the
            // engine to exactly the state a whole-bank load followed by selecting p gives.
            if (!bankLoaded_) {
                // The first row loads the whole bank through applyBank, which also fills the
                // cache; later rows write only program p.
                if (Failure f = applyBank(plugin)) return f;
            } else {
                plugin.setProgram(p);
                plugin.setProgramName(bank_[size_t(p)].name);
                for (size_t i = 0; i < bank_[size_t(p)].values.size(); ++i)
                    plugin.setParameter(int32_t(i), bank_[size_t(p)].values[i]);
            }
        }
        plugin.setProgram(p);
        int32_t mixIndex = -1;
        // If several parameters carry this name, the last one wins.
        for (int32_t i = 0; i < plugin.numParams(); ++i)
            if (plugin.paramName(i) == "Effect Mix") mixIndex = i;
        // A dry share puts the input's own impulse into the response: only fully wet programs
        // show the reverb's decay and arrival.
        if (mixIndex >= 0 && plugin.getParameter(mixIndex) < 1.0f) {
            ++skipped;
            continue;
        }
        RenderJob job;
        job.plugin = &plugin;
        job.sampleRate = o_.rate;
        job.block = o_.block;
        job.prerollBlocks = prerollBlocks(o_.rate, o_.block);
        // keep with no reader and no writer gives an impulse response held in memory for
        // measurement.
        job.keep = true;
        job.stop = &gStop;
        RenderResult r = render(job);
        if (r.code != kExitOk) return fail(r.code, r.error);
        std::string cells[4];
        const float* ch[2] = {r.left.data(), r.right.data()};
        for (int c = 0; c < 2; ++c) {
            const an::DecayFit fit = an::measureDecay(ch[c], r.left.size(), o_.rate, nullptr);
            char buf[32];
            // Decimals shrink as the time grows: 0.0523 prints "0.052", 2.5 prints "2.50" and
            // 12.34 prints "12.3". The star marks a fit that ended at -25 dB, the T20 case in the
            // note.
            if (fit.valid && fit.rt60 < 0.001)
                std::snprintf(buf, sizeof buf, "< 0.001");
            else if (fit.valid)
                std::snprintf(buf, sizeof buf,
                              fit.rt60 < 0.1    ? "%.3f%s"
                              : fit.rt60 < 10.0 ? "%.2f%s"
                                                : "%.1f%s",
                              fit.rt60, fit.toDb == -25.0 ? "*" : "");
            else
                std::snprintf(buf, sizeof buf, "n/a");
            cells[c] = buf;
            // The first arrival is turned from samples into milliseconds: 441 samples at 44100 Hz
            // give "10.0".
            const long onset = an::firstArrival(ch[c], r.left.size());
            if (onset >= 0)
                std::snprintf(buf, sizeof buf, "%.1f", 1000.0 * double(onset) / o_.rate);
            else
                std::snprintf(buf, sizeof buf, "n/a");
            cells[2 + c] = buf;
        }
        std::printf("| %d | %s | %s | %s | %s | %s |\n", p + 1,
                    printableText(trim(visibleProgramName(plugin.programName()))).c_str(),
                    cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str());
        // Each row is flushed at once, so rows appear as they are measured even through a pipe.
        std::fflush(stdout);
    }
    std::printf("\nMeasured by k27-render --rt60-table at %g Hz from each program's impulse "
                "response: RT60 is T30 of the Schroeder integral (* = T20 where the response ends "
                "before -40 dB), pre-delay is the first arrival within %g dB of the peak.",
                o_.rate, -an::kArrivalThresholdDb);
    if (skipped > 0)
        std::printf(" The %d programs with a dry share (\"Effect Mix\" below 1) are not listed; "
                    "each has the reverb of the fully wet program of the same name.",
                    skipped);
    std::printf("\n");
    return {};
}

// An impulse renders at --rate; a file renders at its own rate.
Failure App::renderAudio() {
    const bool impulse = o_.mode == Mode::Impulse;
    const double rate = impulse ? o_.rate : double(reader_.rate());
    PluginInstance plugin;
    if (Failure f = loadPlugin(plugin, rate)) return f;
    const PluginIdentity id = plugin.identity();
    verbose("plug-in " + pluginPath_ + " (" + id.product + " by " + id.vendor + ", " +
            fourCharText(id.uniqueId) + " version " + std::to_string(id.version) + ") at " +
            formatValue(rate) + " Hz, blocks of " + std::to_string(o_.block));
    if (Failure f = applySound(plugin)) return f;

    AudioWriter writer;
    std::string why;
    // outputFd_ is -1 unless the audio goes to standard output. Nothing is visible under the final
    // name until commit.
    if (!writer.open(o_.output, format_, int(rate), why, 2, outputFd_))
        return fail(kExitOutput, o_.output + ": " + why);
    AtomicFile plotFile;
    // The plot file is created before the render, so a bad plot path fails early.
    if (!o_.plot.empty() && !plotFile.create(o_.plot, why))
        return fail(kExitOutput, o_.plot + ": " + why);

    // Samples are kept in memory only when the analysis or the plot needs them.
    const bool keep = o_.analyze || !o_.plot.empty();
    // Progress is shown only on a terminal. An impulse counts as one input frame.
    Progress progress(!o_.quiet && isatty(STDERR_FILENO), impulse ? 1 : reader_.frames(), rate);
    RenderJob job;
    job.plugin = &plugin;
    job.reader = impulse ? nullptr : &reader_;
    job.sampleRate = rate;
    job.block = o_.block;
    // A negative --tail passes -1 through; otherwise the tail is rounded to frames, so 2.5 s at
    // 48000 Hz gives 120000.
    job.tailFrames = o_.tailSeconds < 0.0 ? -1 : int64_t(std::llround(o_.tailSeconds * rate));
    job.prerollBlocks = prerollBlocks(rate, o_.block);
    job.writer = &writer;
    job.keep = keep;
    job.progress = &progress;
    job.stop = &gStop;
    RenderResult r = render(job);
    progress.finish();
    plugin.stop();
    // Input and output errors are prefixed with the file they concern.
    if (r.code == kExitInput) return fail(r.code, o_.input + ": " + r.error);
    if (r.code == kExitOutput) return fail(r.code, o_.output + ": " + r.error);
    if (r.code != kExitOk) return fail(r.code, r.error);

    const float peak = std::max(r.peak[0], r.peak[1]);
    // Float files keep values beyond full scale, so only integer formats get the warning. A peak
    // of 1.2 is about 1.58 dB and is reported as +1.6.
    if (peak > 1.0f && format_.sample != SampleFormat::Float)
        warn(o_.output + ": the output peaks at +" +
             formatValue(std::round(an::toDb(peak) * 10) / 10) +
             " dBFS; samples beyond full scale are clipped in the " +
             sampleFormatName(format_.sample) + " file");

    const std::string sound = soundName(plugin);
    if (keep) {
        // Where the input first rises within its onset threshold; with no such point, 0.
        const size_t onset = impulse ? 0 : [&] {
            const long i = an::firstArrival(r.inputEnvelope.data(), r.inputEnvelope.size(),
                                            an::kInputOnsetThresholdDb);
            return i < 0 ? size_t(0) : size_t(i);
        }();
        // The free decay starts where the input falls silent: after its last sample within
        // 60 dB of its peak (a file's trailing silence or noise floor is no input).
        const size_t decayStart = impulse ? 0 : [&] {
            const std::vector<float>& e = r.inputEnvelope;
            const float peak = e.empty() ? 0.0f : *std::max_element(e.begin(), e.end());
            size_t last = e.size();
            // With a peak of 1.0, trailing values below 0.001 are dropped. An all-zero envelope
            // has no value below 0, so the decay starts at its end.
            while (last > 0 && e[last - 1] < peak * 1e-3f)
                --last;
            return last;
        }();
        // An impulse response has no noise floor; a file's goes through the reverb too and
        // would pass for an early arrival.
        const an::ResponseAnalysis analysis = an::analyzeResponse(
            r.left.data(), r.right.data(), r.left.size(), rate, decayStart, onset,
            impulse ? an::kArrivalThresholdDb : an::kInputOnsetThresholdDb);
        if (o_.analyze) {
            std::printf("Analysis of %s (%s, %g Hz, %.2f s%s):\n", o_.output.c_str(), sound.c_str(),
                        rate, double(r.outputFrames) / rate,
                        impulse ? ", impulse response" : ", decay measured after the input stops");
            std::fputs(an::formatReport(analysis).c_str(), stdout);
        }
        if (!o_.plot.empty()) {
            an::PlotText text;
            text.title = (impulse ? "Impulse response: " : "Rendered: ") +
                         trim(visibleProgramName(plugin.programName()));
            // A name without a slash is kept whole, because npos + 1 wraps to 0.
            auto base = [](const std::string& p) { return p.substr(p.find_last_of('/') + 1); };
            text.subtitle = id.product + ", " + sound + ", " + formatValue(rate) + " Hz, " +
                            (impulse ? std::string("unit impulse") : base(o_.input)) + " -> " +
                            base(o_.output);
            if (!an::writeResponsePlot(plotFile.fd(), r.left.data(), r.right.data(), r.left.size(),
                                       analysis, text, why))
                return fail(kExitOutput, o_.plot + ": " + why);
        }
    }
    // Both files appear only now, when everything has succeeded.
    if (!writer.commit(why)) return fail(kExitOutput, o_.output + ": " + why);
    // If the audio commit fails, the plot is never committed; main's cleanup then removes its
    // temporary file.
    if (!o_.plot.empty() && !plotFile.commit(why)) return fail(kExitOutput, o_.plot + ": " + why);

    if (!o_.quiet) {
        const double seconds = double(r.outputFrames) / rate;
        // The speed is audio seconds over processing seconds. When the audio is on stdout, this
        // line goes to stderr through the earlier dup2.
        std::printf("%s: %.2f s stereo %g Hz %s %s (%s, %.2f s tail), peak %.1f dBFS, %.1fx real "
                    "time%s%s\n",
                    o_.output.c_str(), seconds, rate, sampleFormatName(format_.sample),
                    containerName(format_.container), sound.c_str(), double(r.tailFrames) / rate,
                    an::toDb(peak), r.seconds > 0.0 ? seconds / r.seconds : 0.0,
                    o_.plot.empty() ? "" : ", plot ", o_.plot.c_str());
    }
    return {};
}

// On failure, stdout is flushed first so that normal output comes before the error line.
int App::run() {
    Failure f = prepare();
    if (!f) {
        switch (o_.mode) {
        case Mode::ListPrograms:
            f = listPrograms();
            break;
        case Mode::ListParams:
            f = listParams();
            break;
        case Mode::Rt60Table:
            f = rt60Table();
            break;
        default:
            f = renderAudio();
            break;
        }
    }
    if (f) {
        std::fflush(stdout);
        std::fprintf(stderr, "k27-render: %s\n", f.message.c_str());
        return f.code;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    // Option errors exit with the usage code before any signal handlers are installed.
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "k27-render: %s (see k27-render --help)\n", error.c_str());
        return kExitUsage;
    }
    if (options.mode == Mode::Help) {
        std::fputs(helpText(findPlugin(), pluginSearchOrder()).c_str(), stdout);
        return kExitOk;
    }
    struct sigaction sa {};
    // sa_flags stays zero, so SA_RESTART is not set.
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Each of these ends the run the same way: the render stops, temporary files go.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &sa, nullptr);
    App app(options);
    const int code = app.run();
    // This runs after every run() outcome and removes files that were never committed, such as
    // those left when a failure returned before commit.
    discardAllTemporaryFiles();
    return code;
}
