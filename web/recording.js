// Recording what the page shows: a screenshot of the frame on the canvas as
// an indexed PNG at the emulated size, an animated GIF of the frames as they
// come, and the program's input as scripted input for a headless replay.
// Ctrl+Alt+S, Ctrl+Alt+G (start, and stop and save) and Ctrl+Alt+I do the
// same from the keyboard (web/page_keys.js keeps those chords from the
// program).
import { GifRecorder, indexedPng, zip } from "./picture_files.js";

export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

const frameName = (number) => "frame_" + String(number).padStart(6, "0");

// The recording of the page's `screen` (web/screen.js) and of the `run` on
// show (web/player.js): the object window.korvelRecording is, its chords and
// its buttons' events heard from then on.
export function startRecording(screen, run) {
  const programName = () => run.demo || "korvel";

  let recorder = null;
  // The page hears whenever a recording starts or stops (`said`: why, when
  // it was not asked for).
  const changed = (said) =>
    window.dispatchEvent(new CustomEvent("korvel-recording", { detail: { gif: !!recorder, said } }));
  window.addEventListener("korvel-frame", (e) => {
    if (!recorder) return;
    const p = screen.graphics ? screen.latest() : null;
    if (recorder.frame(e.detail.number, e.detail.machineMs, p)) return;
    // A GIF keeps one size: a new mode ends it, saved as it stands (a
    // recorder has its size from its first frame, so there is one).
    const blob = recorder.finish();
    recorder = null;
    download(blob, `${programName()}.gif`);
    changed(
      `The GIF was saved as it stood: the picture changed to ${p.width} × ${p.height}, and a GIF keeps one size.`,
    );
  });

  const recording = {
    // The frame on the canvas, taken at once, named by the latest frame
    // that shows it (a standing picture is shown by many).
    takeScreenshot() {
      const s = screen;
      const p = s.graphics && s.onScreen;
      if (!p) return Promise.reject(new Error("no frame is on show"));
      const newer = s.sent.find((q) => q.number > p.number);
      const copy = {
        width: p.width,
        height: p.height,
        number: newer ? newer.number - 1 : s.latestNumber,
        indexes: p.indexes.slice(),
        colours: p.colours.slice(),
      };
      return indexedPng(copy).then((blob) => Object.assign(blob, { frame: copy.number }));
    },
    startGifRecording() {
      recorder = new GifRecorder();
      changed();
    },
    stopGifRecording() {
      const r = recorder;
      recorder = null;
      changed();
      const blob = r && r.finish();
      return blob ? Promise.resolve(blob) : Promise.reject(new Error("no frame was recorded"));
    },
    get recordingGif() {
      return recorder !== null;
    },
    // A promise of the session's input, as the machine recorded it.
    recordedInput() {
      return Promise.resolve(run.sessionInput ? run.sessionInput() : "");
    },
    // For the inspector's snapshot files.
    indexedPng,
    zip,
    download,
  };

  window.addEventListener("korvel-chord", async (e) => {
    const name = programName();
    try {
      if (e.detail.action === "screenshot") {
        const blob = await recording.takeScreenshot();
        download(blob, `${name}-${frameName(blob.frame)}.png`);
      } else if (e.detail.action === "gif") {
        // As the button, which waits for a frame on show.
        if (!recording.recordingGif) {
          if (!(screen.graphics && screen.onScreen)) throw new Error("no frame is on show");
          recording.startGifRecording();
        } else download(await recording.stopGifRecording(), `${name}.gif`);
      } else if (e.detail.action === "input") {
        download(new Blob([await recording.recordedInput()], { type: "text/plain" }), `${name}-input.txt`);
      }
    } catch (error) {
      // A chord has no button to be greyed out: it says why it saved nothing.
      changed(`Nothing was saved: ${error.message}.`);
    }
  });
  return recording;
}
