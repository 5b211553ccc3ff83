// The one entry of the renderer module calcframe-render, which the host loads by path for --png and
// --pdf (png_render_loaded.cpp): an SVG to a PNG (at `dpi`) or a PDF, handed to `append` in one piece.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define CALCFRAME_RENDER_EXPORT __attribute__((visibility("default")))
#else
#define CALCFRAME_RENDER_EXPORT
#endif

enum { kCalcframeRenderPng = 0, kCalcframeRenderPdf = 1 };

// 1 when rendered; 0 with the reason in `error` (`errorSize` bytes, terminated).
using CalcframeRenderFn = int (*)(int kind, const char* svg, std::size_t svgSize, double dpi,
                                  void (*append)(void* out, const char* data, std::size_t size), void* out, char* error,
                                  std::size_t errorSize);

extern "C" CALCFRAME_RENDER_EXPORT int calcframe_render(int kind, const char* svg, std::size_t svgSize, double dpi,
                                                        void (*append)(void*, const char*, std::size_t), void* out,
                                                        char* error, std::size_t errorSize);
