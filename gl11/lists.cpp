// Display lists: the calls made between glNewList and glEndList, kept in
// order and run again by glCallList. A list takes whatever it does not set
// itself from the state at the time it is called.
#include <map>
#include "gl11/gl11_local.h"

namespace {

// Records GL calls as commands while a list is open, then replays them through the same entry
// points. Calls such as Gl11_Translatef test Gl11_Compiling and, if it holds, pass their arguments
// to Gl11_Record, which appends to Building; Gl11_EndList moves Building into Lists under its
// name. Gl11_CallList feeds the stored commands to Run, which works only while no list is being
// compiled, or the calls would be recorded again.
struct List {
    std::vector<Gl11Command> commands;
    std::vector<Gl11Matrix> matrices;
};

// Ends a list that calls itself, directly or through others: with 64 calls active, the next
// returns without running and without an error.
const int MaxNesting = 64;
std::map<unsigned, List> Lists;   // names in use, compiled or merely reserved
List Building;
unsigned BuildingName;            // 0: not compiling
int Nesting;

void Run(const Gl11Command& c, const List& list)
{
    const float* f = c.f;
    const unsigned* u = c.u;
    switch (c.op) {
    case OP_BEGIN: return Gl11_Begin(u[0]);
    case OP_END: return Gl11_End();
    case OP_VERTEX: return Gl11_Vertex3f(f[0], f[1], f[2]);
    case OP_COLOR: return Gl11_Color4f(f[0], f[1], f[2], f[3]);
    case OP_NORMAL: return Gl11_Normal3f(f[0], f[1], f[2]);
    case OP_TEXCOORD: return Gl11_TexCoord2f(f[0], f[1]);
    case OP_MATRIX_MODE: return Gl11_MatrixMode(u[0]);
    case OP_LOAD_IDENTITY: return Gl11_LoadIdentity();
    case OP_PUSH_MATRIX: return Gl11_PushMatrix();
    case OP_POP_MATRIX: return Gl11_PopMatrix();
    case OP_TRANSLATE: return Gl11_Translatef(f[0], f[1], f[2]);
    case OP_ROTATE: return Gl11_Rotatef(f[0], f[1], f[2], f[3]);
    case OP_SCALE: return Gl11_Scalef(f[0], f[1], f[2]);
    case OP_MULT_MATRIX: return Gl11_MultMatrix(list.matrices[c.matrix]);
    // Stored as unsigned and read back through the union as int, so an x of -5 is still -5.
    case OP_VIEWPORT: return Gl11_Viewport(c.i[0], c.i[1], c.i[2], c.i[3]);
    case OP_DEPTH_RANGE: return Gl11_DepthRange(f[0], f[1]);
    case OP_ENABLE: return Gl11_Enable(u[0]);
    case OP_DISABLE: return Gl11_Disable(u[0]);
    case OP_PUSH_ATTRIB: return Gl11_PushAttrib(u[0]);
    case OP_POP_ATTRIB: return Gl11_PopAttrib();
    case OP_POLYGON_MODE: return Gl11_PolygonMode(u[0], u[1]);
    case OP_FRONT_FACE: return Gl11_FrontFace(u[0]);
    case OP_COLOR_MATERIAL: return Gl11_ColorMaterial(u[0], u[1]);
    case OP_BLEND_FUNC: return Gl11_BlendFunc(u[0], u[1]);
    case OP_DEPTH_FUNC: return Gl11_DepthFunc(u[0]);
    case OP_DEPTH_MASK: return Gl11_DepthMask((unsigned char)u[0]);
    case OP_CLEAR_COLOR: return Gl11_ClearColor(f[0], f[1], f[2], f[3]);
    case OP_CLEAR: return Gl11_Clear(u[0]);
    case OP_CALL_LIST: return Gl11_CallList(u[0]);
    case OP_BIND_TEXTURE: return Gl11_BindTexture(u[0], u[1]);
    case OP_TEX_ENV: return Gl11_TexEnvi(0, 0, (int)u[0]);
    }
}

}  // namespace

bool Gl11_Compiling() { return BuildingName != 0; }

// A matrix does not fit a command's four arguments, so it goes into a side vector and the command
// keeps its index: the second matrix of a list gets 1.
void Gl11_Record(Gl11Command command, const Gl11Matrix* matrix)
{
    if (matrix) {
        command.matrix = (int)Building.matrices.size();
        Building.matrices.push_back(*matrix);
    }
    Building.commands.push_back(command);
}

unsigned Gl11_GenLists(int range)
{
    if (range < 0) return Gl11_SetError(L_INVALID_VALUE), 0;
    if (range == 0) return 0;
    // The first run of `range` free names after the highest in use, or from 1.
    unsigned base = Lists.empty() ? 1 : Lists.rbegin()->first + 1;
    // Indexing the map makes an empty entry, which reserves the name. With 1, 2 and 5 in use, a
    // range of 3 takes 6, 7 and 8; the gap at 3 stays unused.
    for (int i = 0; i < range; i++) Lists[base + i];
    return base;
}

void Gl11_DeleteLists(unsigned list, int range)
{
    if (range < 0) return Gl11_SetError(L_INVALID_VALUE);
    for (int i = 0; i < range; i++) Lists.erase(list + i);
}

unsigned char Gl11_IsList(unsigned list)
{
    auto it = Lists.find(list);
    return it != Lists.end() && (!it->second.commands.empty() || !it->second.matrices.empty());
}

void Gl11_NewList(unsigned list, unsigned)
{
    // 0 cannot name a list, as BuildingName uses it for "not compiling".
    if (list == 0) return Gl11_SetError(L_INVALID_VALUE);
    if (Gl11_Compiling()) return Gl11_SetError(L_INVALID_OPERATION);
    Building = List();
    BuildingName = list;
}

void Gl11_EndList()
{
    if (!Gl11_Compiling()) return Gl11_SetError(L_INVALID_OPERATION);
    Lists[BuildingName] = std::move(Building);
    Building = List();
    BuildingName = 0;
}

void Gl11_CallList(unsigned list)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_CALL_LIST, list));
    // Names are looked up at call time, so a nested list that was redefined after its caller was
    // compiled runs in its new form.
    auto it = Lists.find(list);
    if (it == Lists.end() || Nesting == MaxNesting) return;
    Nesting++;
    const List& called = it->second;
    for (const Gl11Command& c : called.commands) Run(c, called);
    Nesting--;
}

void Gl11_FreeLists()
{
    Lists.clear();
    Building = List();
    BuildingName = 0;
    Nesting = 0;
}
