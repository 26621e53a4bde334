// Compiled only to build the precompiled headers that the project's targets share
// (lumivex_pch and lumivex_test_pch in the CMakeLists).
