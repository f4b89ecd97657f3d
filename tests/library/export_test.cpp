#include <dlfcn.h>
#include <gtest/gtest.h>

// The shared library must load on its own and expose the export by name.
TEST(Export, SharedLibraryExportsResizeImage) {
    void* handle = dlopen(VELKARO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "ResizeImage"), nullptr);
    dlclose(handle);
}
