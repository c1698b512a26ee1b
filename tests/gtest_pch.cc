// The object the precompiled googletest header is made with; the test
// programs reuse the header (tests/CMakeLists.txt).
