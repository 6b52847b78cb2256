// The chunked renderer with row marks (snd_render.h).
#include "music/snd_render.h"
#include <libopenmpt/libopenmpt.h>

void Snd_RenderAt(SndRender* r, int64_t frame, int order, int row)
{
    openmpt_module_set_position_order_row(r->module, order, row);
    r->rendered = r->rowFrame = frame;
    // Stored as the current row, so a first chunk still inside it calls no mark.
    r->order = order;
    r->row = row;
}

void Snd_Render(SndRender* r, void* out, int frames, SndRead read, SndRowMark mark, void* user)
{
    for (int done = 0; done < frames; done += SndChunk) {
        // The last chunk takes the remainder: 100 frames go as 32, 32, 32 and 4.
        int n = frames - done < SndChunk ? frames - done : SndChunk;
        read(r, out, done, n);
        int order = openmpt_module_get_current_order(r->module);
        int row = openmpt_module_get_current_row(r->module);
        if (order != r->order || row != r->row) {
            r->order = order;
            r->row = row;
            r->rowFrame = r->rendered;
            mark(user, r->rendered, order, row);
        }
        // Advanced only after the mark, which thus gets the chunk's first frame: a change found
        // after reading frames 64 to 95 is placed at 64.
        r->rendered += n;
    }
}
