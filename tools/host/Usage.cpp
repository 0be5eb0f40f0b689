/*
 * Holds the command-line help text that Commands::usage returns: for every command, its options,
 * defaults and exit codes. The text describes behaviour carried out elsewhere, so a change to an
 * option, default or exit code there should be reflected here by hand; nothing ties the two
 * together. Examples of what must stay in step: render's exit code 3 for non-finite output,
 * restore-calls' exit code 4, the 512-sample block default and render's rule that --at applies at
 * the first block starting at or after its time.
 */
#include "Commands.h"

namespace korva::host
{
// Takes no arguments and reads no state; every call returns the same text.
juce::String Commands::usage()
{
    // A raw string literal: quotes, backslashes and line breaks appear exactly as typed. The text
    // begins with "usage:" directly after the opening delimiter, so there is no leading blank
    // line, and it ends with a newline before the closing delimiter. The two-space and six-space
    // indents are part of the output, so a continuation line must keep the indent of its block.
    // Exit codes listed here (1, 2, 3, 4, 5) are the ones the commands return.
    return R"(usage: korva-host <command> <bundle.vst3> [options]

  info <bundle> [--json] [--rate 48000] [--block 512]
      Name, maker, version, category, MIDI, buses and supported main layouts, latency, and
      every parameter: identifier, VST3 id, name, value and default (text and normalised),
      label, steps and the texts of a discrete parameter's values.

  render <bundle> (--in in.wav | --signal sine|pink|silence|impulse|music) --out out.wav
         [--rate 48000] [--channels 1|2] [--seconds 2] [--block 512] [--prepare-block N]
         [--bits 32|24] [--set id=value ...] [--at seconds id=value ...] [--state-in file]
         [--state-out file] [--reference ref.wav] [--seed N] [--input-bus on|off]
         [--overlong-blocks]
      Runs the input through the plug-in offline in blocks of --block samples and writes a
      32-bit float or 24-bit WAV. The plug-in is prepared for blocks of --prepare-block
      samples (at least --block; by default --block, or 512 for --block random), as a host
      that prepares for one size and then delivers shorter blocks. --block random delivers
      blocks of random sizes from 1 to the prepared size, drawn from --seed (printed).
      --at changes a parameter during the render, at the start of the first block that begins
      at or after that time (--at 0.5 Bypass=On --at 1.0 Bypass=Off). With --reference, also prints the level of the output
      minus that file (what this render added to, say, a dry render of the same input).
      A file plays at its own rate; --seconds cuts or pads it. Prints the peak and RMS levels
      of input and output. Exit code 3 when the output holds NaN or infinite samples.
      --input-bus off disables the plug-in's main input bus (no audio reaches it);
      --overlong-blocks lets --block exceed --prepare-block, as a broken host does.

  layouts <bundle> (--in in.wav | --signal name) --out-dir folder --layout L [--layout L ...]
          [--prepare-block 2048] [--seed N] [--rate 48000] [--channels 1|2] [--seconds 2]
          [--set id=value ...] [--state-in file] [--json]
      Renders the same input offline once per layout, each through a fresh instance of the
      plug-in prepared for --prepare-block samples, and writes folder/layout-1.wav,
      layout-2.wav, ... (32-bit float). A layout is a block size from 1 to the prepared size,
      or "random" (every block of a random size from 1 to the prepared size, drawn from
      --seed, which is printed); ":S" after it renders only the first S samples of the input.
      Prints each layout's samples and blocks and where its output differs from the first
      layout's over the samples both hold. Exit code 3 when an output holds NaN or infinite
      samples.

  state <bundle> [--load file ...] [--set id=value ...] [--raw id=value ...] [--save file] [--json]
      Restores (several --load files in order) and/or saves the plug-in state (the blob a
      host keeps in its project) and prints the parameters afterwards. --raw sends the
      parameter a raw normalised value as a host would, unchecked: any number, nan, inf or -inf.

  editor <bundle> --snapshot out.png [--width W] [--height H] [--set id=value ...]
         [--state-in file] [--feed-audio] [--settle-ms 500]
      Opens the editor in a window, lets it draw (with music playing through the plug-in
      when --feed-audio is given), optionally resizes it and writes what the screen shows
      as PNG. Needs an X display: xvfb-run -a korva-host editor ...

  editor-load <bundle> [--width W ...] [--seconds 10] [--rounds 3] [--drag-steps 20]
              [--settle-ms 1000] [--set id=value ...] [--state-in file] [--no-closed]
      Plays music through the plug-in at real-time pace (48000 Hz, blocks of 512) and prints
      the process's share of one core (median of --rounds rounds of --seconds each) with the
      editor closed, then open at each --width (default 500, 1000 and 2200; the height
      follows the editors' aspect), with the video playing. Each resize prints how long the
      setSize call took and the longest stall of the message thread in the 500 ms after it
      (the paint included); then a live drag of --drag-steps steps, 16 ms apart, between the
      last and the first size and back. Timings for reading by hand: run it on a quiet
      machine. Needs an X display: xvfb-run -a korva-host editor-load ...

  blocks <bundle> [--blocks 10000] [--max-block 2048] [--rate 48000] [--seed N] [--set id=value ...]
         [--json]
      Processes that many blocks of random noise, each of a random size up to --max-block, in
      real-time mode, changing a random parameter to a random value before every third block.
      korva-host-counting also reports the allocator calls made on the processing thread
      inside the plug-in's process calls (the plain host cannot count them), after one block of
      silence that lets the framework's hosting side size its buffers.

  restore-calls <bundle> --load file [--wait-ms 500] [--json]
      Loads the bundle through the VST3 interfaces alone, without the framework's hosting,
      restores a file saved by `state --save` as a host loads a preset (component setState,
      controller setComponentState and setState), waits (at most --wait-ms) for a "parameter
      values changed" notice and lists every call the plug-in made into the host's component
      handler, marking those made from inside one of these calls or from a thread other than
      the host's. Then processes one block and prints the parameters as the controller reports
      them, with the value the component reported for each in that block. Exit code 4 when the
      plug-in called the host re-entrantly or from a thread of its own.

  damaged-states <bundle> --set id=value [--set ...] [--random-flips 3000] [--seed N] [--json]
      Saves the state after the --set assignments (which must move some value away from its
      default) and loads damaged copies of its component part, each into an instance holding
      the defaults: the wrapper's private trailer size set to 0, 1, the part's length and one
      less, 2^31, 2^32 + 3, 2^63 and 2^64 - 1 (the saved values must come back); every
      single-bit flip and the inversion of each of the last 64 bytes (the saved values or the
      defaults); and --random-flips single-bit flips anywhere, drawn from --seed (printed; every
      value finite and in range). Prints the outcomes of each group and the damages that ended
      otherwise; exit code 5 when there are any.

  levels <file.wav> [--json]
      The peak and RMS levels of a WAV file (all channels), e.g. another host's render.

  --set takes the parameter's textual identifier (or VST3 id) and a value in the
  parameter's own terms: a value text such as "Fish" or "On", or a number such as 50 or -6;
  or @ and the normalised value from 0 to 1, as a host stores it (mode=@1). A parameter's
  name (as a host shows it) serves as identifier too.
  Errors print one line on stderr; the exit code is 1 (2 for a malformed command line).
)";
}
} // namespace korva::host
