// The custom fan duty that the settings slider's knob stands for: 20 % at the track's left end,
// 100 % at its right end, positions between two whole percentages rounded up, except between 20
// and 21, which gives 20.
#pragma once

// knobX and trackLeft in client pixels; trackLength in client pixels.
int FanDutyFromKnob(int knobX, int trackLeft, double trackLength);
