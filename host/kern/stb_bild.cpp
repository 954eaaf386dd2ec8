// The one translation unit that compiles stb_image. Only the three formats a logo may come in
// are built: every other decoder is code an untrusted download could reach for nothing.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#include <stb_image.h>
