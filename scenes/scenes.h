// The twelve scenes in running order. Each runs its own frame loop and
// returns 1 when its end condition is met, 0 when the user quit.
#pragma once

int Scene_Opening();
int Scene_Credits();
int Scene_Pipes();
int Scene_Tunnel();
int Scene_Fractals();
int Scene_Metaballs();
int Scene_Attractor();
int Scene_PipeLoops();
int Scene_WordMorph();
int Scene_Dome();
int Scene_Greetings();
int Scene_Finale();
