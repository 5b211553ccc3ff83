// The imports of web/src/browser_math.cpp.
mergeInto(LibraryManager.library, {
  calcframe_browser_atan2: function (y, x) { return Math.atan2(y, x); },
  calcframe_browser_tan: function (x) { return Math.tan(x); },
});
