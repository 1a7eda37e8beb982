/*
 * Parses the renderer's command line into Options in two stages. The argument loop stores option
 * values in Options directly, raises a flag for each mode option, and collects positional
 * arguments. Afterwards the code checks that at most one mode was chosen, sets the mode, checks
 * the positional count for that mode, and enforces rules that join several options. Each failure
 * returns false with one line in error, and values already written to Options stay. helpText
 * appends the plug-in search order and the default plug-in to a fixed usage text.
 */
#include "tools/render/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace k27::render {

namespace {

// Only a complete number is accepted, with nothing but spaces or tabs after it. "  2.5\t" gives
// 2.5, while "3.5x", range errors, NaN and infinity fail and leave out unchanged.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    // strtod sets errno only on error, so it is cleared first to tell a new range error from an
    // old value.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseAssignment(const std::string& opt, const std::string& text, bool display, Assignment& a,
                     std::string& error) {
    // rfind splits at the last '=', so "A=B=1" gives the name "A=B" and the value "1"; eq == 0
    // rejects "=3".
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) {
        error = opt + " \"" + text + "\": expected NAME=VALUE, e.g. " +
                (display ? "--set \"Decay RT60=3.5\"" : "--param 8=0.5");
        return false;
    }
    a.display = display;
    a.option = opt + " \"" + text + "\"";
    a.name = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    // An empty value such as "Decay RT60=" fails here because parseNumber rejects empty text.
    if (!parseNumber(value, a.value)) {
        error = a.option + ": \"" + value + "\" is not a number";
        return false;
    }
    return true;
}

} // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> positional;
    bool impulse = false, listPrograms = false, listParams = false, rt60 = false, help = false;
    bool rateGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Everything after "--" is positional, even text that starts with '-'.
        if (arg == "--") {
            for (++i; i < argc; ++i)
                positional.push_back(argv[i]);
            break;
        }
        // A lone "-" stays positional; it means standard input or output.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool inlineValue = false;
        const size_t eq = arg.find('=');
        // Only long options are split at '='. "--tail=5" gives the value "5", while "-q=1" stays
        // whole and is reported as unknown.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Without an inline value, the next argv entry is consumed and i advances. Any text is
        // taken, so "--program --quiet" selects a program named "--quiet".
        auto takeValue = [&](std::string& v) -> bool {
            if (inlineValue) {
                v = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Flag options reject an inline value such as "--quiet=yes".
        auto noValue = [&]() -> bool {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            return true;
        };
        std::string v;
        // A repeated flag is harmless. A repeated value option keeps its last value, except --set
        // and --param, which accumulate.
        if (arg == "-h" || arg == "--help") {
            if (!noValue()) return false;
            help = true;
        } else if (arg == "-q" || arg == "--quiet") {
            if (!noValue()) return false;
            o.quiet = true;
        } else if (arg == "-v" || arg == "--verbose") {
            if (!noValue()) return false;
            o.verbose = true;
        } else if (arg == "--impulse") {
            if (!noValue()) return false;
            impulse = true;
        } else if (arg == "--list-programs") {
            if (!noValue()) return false;
            listPrograms = true;
        } else if (arg == "--list-params") {
            if (!noValue()) return false;
            listParams = true;
        } else if (arg == "--rt60-table") {
            if (!noValue()) return false;
            rt60 = true;
        } else if (arg == "--analyze") {
            if (!noValue()) return false;
            o.analyze = true;
        } else if (arg == "--plugin") {
            if (!takeValue(o.plugin)) return false;
            if (o.plugin.empty()) {
                error = "--plugin needs a path";
                return false;
            }
        } else if (arg == "--program") {
            // The text is stored as given; whether it is a number or a name is not decided here.
            if (!takeValue(v)) return false;
            if (v.empty()) {
                error = "--program needs a number or a name";
                return false;
            }
            o.program = v;
        } else if (arg == "--fxp") {
            if (!takeValue(o.fxp)) return false;
            if (o.fxp.empty()) {
                error = "--fxp needs a file name";
                return false;
            }
        } else if (arg == "--fxb") {
            if (!takeValue(o.fxb)) return false;
            if (o.fxb.empty()) {
                error = "--fxb needs a file name";
                return false;
            }
        } else if (arg == "--set" || arg == "--param") {
            if (!takeValue(v)) return false;
            Assignment a;
            if (!parseAssignment(arg, v, arg == "--set", a, error)) return false;
            o.assignments.push_back(a);
        } else if (arg == "--tail") {
            if (!takeValue(v)) return false;
            // "auto" is stored as -1, the value Options treats as automatic.
            if (v == "auto") {
                o.tailSeconds = -1.0;
            } else if (!parseNumber(v, o.tailSeconds) || o.tailSeconds < 0.0 ||
                       o.tailSeconds > 3600.0) {
                error = "--tail \"" + v + "\": expected auto or seconds from 0 to 3600";
                return false;
            }
        } else if (arg == "--block") {
            if (!takeValue(v)) return false;
            double b;
            // Example: 256 is accepted, while 0, 256.5 and 70000 are rejected.
            if (!parseNumber(v, b) || b < 1 || b > 65536 || b != std::floor(b)) {
                error = "--block \"" + v + "\": expected a whole number of frames, 1 to 65536";
                return false;
            }
            o.block = int(b);
        } else if (arg == "--format") {
            if (!takeValue(v)) return false;
            if (v == "float")
                o.format = SampleFormat::Float;
            else if (v == "24")
                o.format = SampleFormat::Pcm24;
            else if (v == "16")
                o.format = SampleFormat::Pcm16;
            else {
                error = "--format \"" + v + "\": expected float, 24 or 16";
                return false;
            }
        } else if (arg == "--rate") {
            if (!takeValue(v)) return false;
            // The rate must be a whole number of Hz: 44100 passes and 44100.5 fails. rateGiven
            // lets the render mode reject --rate after the loop.
            if (!parseNumber(v, o.rate) || o.rate < 8000.0 || o.rate > 768000.0 ||
                o.rate != std::floor(o.rate)) {
                error = "--rate \"" + v + "\": expected a sample rate in Hz, 8000 to 768000";
                return false;
            }
            rateGiven = true;
        } else if (arg == "--plot") {
            if (!takeValue(o.plot)) return false;
            if (o.plot.empty()) {
                error = "--plot needs a file name";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }

    // Only these five options select a mode; --analyze and --plot are checked later against the
    // chosen mode.
    const int forms = int(impulse) + int(listPrograms) + int(listParams) + int(rt60) + int(help);
    if (forms > 1) {
        error = "choose one of --impulse, --list-programs, --list-params, --rt60-table, --help";
        return false;
    }
    // Too few positionals report "missing" plus what; too many name the first extra argument.
    // Example: a render with three files reports the third.
    auto expect = [&](size_t count, const char* what) -> bool {
        if (positional.size() != count) {
            error = positional.size() < count ? std::string("missing ") + what
                                              : "unexpected argument \"" + positional[count] + "\"";
            return false;
        }
        return true;
    };
    // Help returns before any positional checks, so extra arguments alongside --help are ignored.
    if (help) {
        o.mode = Mode::Help;
        return true;
    }
    if (impulse) {
        o.mode = Mode::Impulse;
        if (!expect(1, "OUTPUT file")) return false;
        o.output = positional[0];
    } else if (listPrograms || listParams || rt60) {
        o.mode = listPrograms ? Mode::ListPrograms
                 : listParams ? Mode::ListParams
                              : Mode::Rt60Table;
        // The list modes take no positionals, so the empty description is never shown.
        if (!expect(0, "")) return false;
    } else {
        o.mode = Mode::Render;
        // No positionals at all gets its own message; a single one reaches expect and reports
        // "missing OUTPUT file".
        if (positional.empty()) {
            error = "missing INPUT and OUTPUT files";
            return false;
        }
        if (!expect(2, "OUTPUT file")) return false;
        o.input = positional[0];
        o.output = positional[1];
        // --rate is rejected only after the two file names have been checked.
        if (rateGiven) {
            error = "--rate applies to --impulse and --rt60-table; a file renders at its own rate";
            return false;
        }
    }
    // Analysis and plotting need rendered audio, so they are allowed only with Render or Impulse.
    if ((o.analyze || !o.plot.empty()) && o.mode != Mode::Render && o.mode != Mode::Impulse) {
        error = "--analyze and --plot go with a render or --impulse";
        return false;
    }
    return true;
}

std::string helpText(const std::string& defaultPlugin, const std::string& searchOrder) {
    std::string s = R"(Usage:
  k27-render [options] INPUT OUTPUT       render an audio file through K27 Reverb
  k27-render [options] --impulse OUTPUT   render the impulse response of the chosen sound
  k27-render [--fxb FILE] --list-programs list the programs (1-based numbers)
  k27-render [options] --list-params      list the parameters with their current values
  k27-render [--fxb FILE] --rt60-table    measure RT60 and pre-delay of every fully wet
                                          program, as a Markdown table
  k27-render --help

Files: WAV, AIFF and FLAC (16/24/32-bit integer or float, 8000 to 768000 Hz) in; a mono file
feeds both inputs; the output is stereo at the input's rate, in the input's format unless the
OUTPUT extension (.wav .aif .aiff .flac) or --format says otherwise. The output is written
completely or not at all, and never over the input. INPUT - reads a WAV or FLAC file from
standard input; OUTPUT - writes a WAV file to standard output (other text goes to stderr).
An OUTPUT that is a symbolic link is followed; a device (/dev/null) or a FIFO is written in
place, never replaced; a writable file in a read-only folder is written in place once the
whole output is ready.

Choosing the sound (applied in this order):
  --fxb FILE           load a bank file (FXB) into the plug-in's 128 programs
  --program N|NAME     select a program: number 1..128 as the editor shows it, or its name
                       (case-insensitive, without the favourite digit; a name that both the
                       send and the insert version carry selects the send version)
  --fxp FILE           load a program file (FXP) into the current program
  --set "NAME=VALUE"   set a parameter in the unit the editor shows (ms, m, s, Hz, dB, ...),
                       e.g. --set "Decay RT60=3.5"; repeatable, values beyond the range are
                       clipped with a warning
  --param N=VALUE      set parameter N (0-based, see --list-params) or NAME to a normalized
                       value 0..1; repeatable

Rendering:
  --tail auto|SECONDS  after the input, render until the output has stayed below -90 dBFS
                       for 100 ms (auto, the default; at most 60 s), or exactly SECONDS
                       (0 to 3600).
                       Auto ends 100 ms after the last audible frame, checked by rendering
                       2.5 s further, so a delay program's later echoes are kept
  --block N            frames per process call (default 512)
                       Before the input, at least 200 ms of silence go through the plug-in
                       unheard: after a program change its delays glide for 100 ms
  --format float|24|16 output sample format
  --rate HZ            sample rate for --impulse and --rt60-table (default 44100)
  --plugin PATH        the plug-in module to load (K27.so)

Analysis:
  --analyze            print peak and RMS, RT60 (T30) per channel and per octave band
                       125 Hz..8 kHz, first arrival and the tail's L/R correlation
  --plot FILE.png      draw waveform, energy decay with the fitted RT60 lines, spectrogram

Output:
  -q, --quiet          no progress bar and no summary line
  -v, --verbose        say which plug-in is loaded and what is applied
  -h, --help           this text

The progress bar appears on stderr only when stderr is a terminal. A damaged default bank
of the plug-in is kept beside itself (K27_def.fxb.damaged-...) and named in a warning.
An interrupt, hang-up, termination or broken pipe ends the run (exit 130) without leaving a
temporary file.

Exit codes:
  0    success
  2    usage: unknown option, bad value, unknown program or parameter name
  3    input: audio or preset file missing, unreadable, empty, not audio, more than 2
       channels, a sample rate outside 8000..768000 Hz, or shorter than its header says
  4    output: cannot be written (missing folder, read-only folder and file, disk full), a
       folder, socket or FIFO that nothing reads from, or would overwrite the input
  5    plug-in: not found, cannot be loaded, or not a stereo effect
  130  interrupted

Plug-in search: )";
    s += searchOrder;
    s += ".\nDefault plug-in: ";
    // An empty defaultPlugin prints "none found" in place of a path.
    s += defaultPlugin.empty() ? "none found" : defaultPlugin;
    s += "\n";
    return s;
}

} // namespace k27::render
