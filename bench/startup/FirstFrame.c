/* Preloaded into a program to time its start-up: at the first frame it
 * presents (SDL_GL_SwapWindow) it waits for the GPU, prints the wall-clock
 * time and the resident memory, and ends the process at once. Both sides of
 * the start-up comparison are measured through this same library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapWindow)(void* window);
typedef void (*GlFinish)(void);
typedef void* (*GetProcAddress)(const char* name);

static long ResidentKilobytes(void)
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    if (status == NULL) return -1;
    while (fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmRSS:", 6) == 0) sscanf(line + 6, "%ld", &kb);
    fclose(status);
    return kb;
}

void SDL_GL_SwapWindow(void* window)
{
    SwapWindow swap = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    GetProcAddress lookup = (GetProcAddress)dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
    GlFinish finish = lookup != NULL ? (GlFinish)lookup("glFinish") : NULL;
    if (swap != NULL) swap(window);
    if (finish != NULL) finish();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    printf("first-frame-ns %lld rss-kb %ld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, ResidentKilobytes());
    fflush(stdout);
    _exit(0);
}
