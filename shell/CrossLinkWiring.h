#pragma once
// Links between subsystems that came up at different times: the brush
// library's rebuild and apply for event playback, the brushes palette's
// variant restore for the brush tool, the navigator's zoom steps and the
// zoom tool's resize option, the shortcut manager's state for the text tool,
// the layer palette's skipped replays in the event skip log, and the
// clone-colour mode, gradient picker and paper picker between the brushes,
// colour and tools palettes, and the tablet for the system report.

// Sets those hooks; each answers as if its owner were absent while the
// owner's global is not there.
void InstallCrossLinkWiring();
