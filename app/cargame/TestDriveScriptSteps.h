#pragma once
// The test drive's step kinds of scripted sessions (ScriptDriver):
//   {"t": 2, "drive": {"throttle": 1, "steer": -0.3}}
// hands the driven car these inputs (the fields of a --drive file: throttle, brake, steer,
// handbrake, clutch, boost; missing ones 0) from then until the next drive step, in place of
// the devices. It fails where no test drive is running or its map has no car.
class TestDriveScriptSteps {
public:
    // Idempotent.
    static void Register();
};
