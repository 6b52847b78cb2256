// One frame of the metaballs scene's surface work, step by step: the field of
// five balls, classification, surface points, and drawing into a real
// offscreen GL context (SDL's offscreen driver unless another is chosen).
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <cstdlib>
#include "gl32/gl32.h"
#include "toolkit/mc.h"

namespace {
// The balls where the metaballs scene starts them, each of strength 8.
const Metaball Balls[5] = {
    {12, 16.5f, 12, 8}, {12, 18.5f, 18.5f, 8}, {14, 14, 12, 8}, {17.5f, 12, 17.5f, 8}, {12, 18, 12, 8},
};
McField Field;

void MakeField()
{
    Mc_ClearField(Field);
    Mc_AddMetaballs(Field, Balls, 5);
}

void BM_Field(benchmark::State& state)
{
    for (auto _ : state) {
        MakeField();
        benchmark::DoNotOptimize(Field[0]);
    }
}

void BM_Classify(benchmark::State& state)
{
    MakeField();
    for (auto _ : state) {
        Mc_Classify(Field, 1.0f);
        benchmark::DoNotOptimize(McCubeIndex[0]);
    }
}

void BM_Vertices(benchmark::State& state)
{
    MakeField();
    Mc_Classify(Field, 1.0f);
    for (auto _ : state) {
        Mc_ComputeVertices(Field, 1.0f);
        benchmark::DoNotOptimize(McVertexStore[0][0].x);
    }
}

// Everything but the drawing: what must stay well under a millisecond.
void BM_FieldAndPolygoniseWithoutDrawing(benchmark::State& state)
{
    for (auto _ : state) {
        MakeField();
        Mc_Classify(Field, 1.0f);
        Mc_ComputeVertices(Field, 1.0f);
        benchmark::DoNotOptimize(McVertexStore[0][0].x);
    }
}

void BM_Drawing(benchmark::State& state)
{
    MakeField();
    Mc_Classify(Field, 1.0f);
    Mc_ComputeVertices(Field, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -4);
    glScalef(0.1f, 0.1f, 0.1f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Mc_DrawTriangles();
        glFinish();
    }
}

void Reshape(int w, int h)
{
    glViewport(0, 0, w, h);
}
}  // namespace

BENCHMARK(BM_Field)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Classify)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldAndPolygoniseWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Drawing)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Mc_BuildEdgeTable();
    if (GL32_Init("mc_bench", 640, 480, 0, Reshape) != 0) {
        std::fprintf(stderr, "mc_bench: no GL context\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    GL32_Kill();
    return 0;
}
