// Stands in for the image library, under its installed name, without one
// of its calls: what the programs find where that library is broken. Found
// first through LD_LIBRARY_PATH by the tests that run them so.
extern "C" {
int vemo_image_library_without_calls = 0;
}
