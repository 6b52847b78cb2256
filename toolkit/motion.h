// The viewer's reduced-motion setting. The shell or the capture tool sets it
// before the demo runs; scenes read it to hold what would otherwise flicker.
// Off, every picture is drawn exactly as designed.
#pragma once

void Motion_SetReduced(bool on);
bool Motion_Reduced();
