// The C library's atan2 and tan, which the engine's results rest on, replaced in the browser build by
// the browser's own Math.atan2 and Math.tan (web/src/browser_math.js): the C library that emscripten
// links gives other last bits than the native builds far more often (docs/web.md has the counts).
extern "C" {
double calcframe_browser_atan2(double y, double x);
double calcframe_browser_tan(double x);

double atan2(double y, double x) { return calcframe_browser_atan2(y, x); }
double tan(double x) { return calcframe_browser_tan(x); }
}
