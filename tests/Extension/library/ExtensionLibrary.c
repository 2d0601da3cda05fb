/* The native library the extension tests load. Every call shape a native
 * function may have is exported once: up to four arguments, each a number
 * (N) or a text (S), with a number (R) or text (T) result, named
 * shape_<kinds>_<result> ("shape_NS_T"; "shape_R" without arguments), and
 * numbers_5 to numbers_16. Each call records its arguments as text, which
 * lw_last_call gives back; a text result is that same text, a number result
 * the count of arguments plus one half. RegisterCallbacks keeps the runner's
 * routines, which lw_post_map uses from a thread of its own and
 * lw_post_map_here from the caller's; ext_init and ext_final print a line
 * (lw_inits counts the first). lw_crash dereferences a null pointer, and
 * so does the library's load-time constructor when LW_TEST_CRASH_ON_LOAD is
 * set: the crash reports name the library and the function. */
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char s_last[2048];
static int s_calls;

static void begin(void)
{
    s_last[0] = '\0';
    ++s_calls;
}

static void put_N(double x)
{
    size_t used = strlen(s_last);
    snprintf(s_last + used, sizeof s_last - used, "%s%g", used ? "," : "", x);
}

static void put_S(const char* text)
{
    size_t used = strlen(s_last);
    if (text) snprintf(s_last + used, sizeof s_last - used, "%s'%s'", used ? "," : "", text);
    else snprintf(s_last + used, sizeof s_last - used, "%snull", used ? "," : "");
}

static double finish_R(void)
{
    int count = s_last[0] ? 1 : 0;
    for (const char* c = s_last; *c; ++c) count += *c == ',';
    return count + 0.5;
}

static const char* finish_T(void) { return s_last; }

typedef double type_R;
typedef const char* type_T;
typedef double type_N;
typedef const char* type_S;

#define DEFINE_0(r, ...) \
    type_##r shape_##r(void) { begin(); return finish_##r(); }
#define DEFINE_1(r, a) \
    type_##r shape_##a##_##r(type_##a x1) { begin(); put_##a(x1); return finish_##r(); }
#define DEFINE_2(r, a, b)                                                 \
    type_##r shape_##a##b##_##r(type_##a x1, type_##b x2)                \
    {                                                                     \
        begin(); put_##a(x1); put_##b(x2); return finish_##r();           \
    }
#define DEFINE_3(r, a, b, c)                                                       \
    type_##r shape_##a##b##c##_##r(type_##a x1, type_##b x2, type_##c x3)         \
    {                                                                              \
        begin(); put_##a(x1); put_##b(x2); put_##c(x3); return finish_##r();       \
    }
#define DEFINE_4(r, a, b, c, d)                                                                \
    type_##r shape_##a##b##c##d##_##r(type_##a x1, type_##b x2, type_##c x3, type_##d x4)     \
    {                                                                                          \
        begin(); put_##a(x1); put_##b(x2); put_##c(x3); put_##d(x4); return finish_##r();      \
    }
#define SHAPE(n, ...) DEFINE_##n(R, __VA_ARGS__) DEFINE_##n(T, __VA_ARGS__)

SHAPE(0, )
SHAPE(1, N) SHAPE(1, S)
SHAPE(2, N, N) SHAPE(2, N, S) SHAPE(2, S, N) SHAPE(2, S, S)
SHAPE(3, N, N, N) SHAPE(3, N, N, S) SHAPE(3, N, S, N) SHAPE(3, N, S, S)
SHAPE(3, S, N, N) SHAPE(3, S, N, S) SHAPE(3, S, S, N) SHAPE(3, S, S, S)
SHAPE(4, N, N, N, N) SHAPE(4, N, N, N, S) SHAPE(4, N, N, S, N) SHAPE(4, N, N, S, S)
SHAPE(4, N, S, N, N) SHAPE(4, N, S, N, S) SHAPE(4, N, S, S, N) SHAPE(4, N, S, S, S)
SHAPE(4, S, N, N, N) SHAPE(4, S, N, N, S) SHAPE(4, S, N, S, N) SHAPE(4, S, N, S, S)
SHAPE(4, S, S, N, N) SHAPE(4, S, S, N, S) SHAPE(4, S, S, S, N) SHAPE(4, S, S, S, S)

static double record_numbers(int count, const double* values)
{
    begin();
    for (int i = 0; i < count; ++i) put_N(values[i]);
    return finish_R();
}

#define P5 double a1, double a2, double a3, double a4, double a5
#define V5 a1, a2, a3, a4, a5
#define P6 P5, double a6
#define V6 V5, a6
#define P7 P6, double a7
#define V7 V6, a7
#define P8 P7, double a8
#define V8 V7, a8
#define P9 P8, double a9
#define V9 V8, a9
#define P10 P9, double a10
#define V10 V9, a10
#define P11 P10, double a11
#define V11 V10, a11
#define P12 P11, double a12
#define V12 V11, a12
#define P13 P12, double a13
#define V13 V12, a13
#define P14 P13, double a14
#define V14 V13, a14
#define P15 P14, double a15
#define V15 V14, a15
#define P16 P15, double a16
#define V16 V15, a16
#define NUMBERS(n) \
    double numbers_##n(P##n) { double v[] = {V##n}; return record_numbers(n, v); }

NUMBERS(5) NUMBERS(6) NUMBERS(7) NUMBERS(8) NUMBERS(9) NUMBERS(10)
NUMBERS(11) NUMBERS(12) NUMBERS(13) NUMBERS(14) NUMBERS(15) NUMBERS(16)

const char* lw_last_call(void) { return s_last; }
double lw_calls(void) { return s_calls; }
const char* lw_no_text(void) { return NULL; }

/* The runner's routines, in the order RegisterCallbacks receives them. */
typedef void (*QueueResult)(int map, int subtype);
typedef int (*CreateMap)(int count, ...);
typedef bool (*AddReal)(int map, const char* key, double value);
typedef bool (*AddText)(int map, const char* key, const char* value);
static QueueResult s_queue;
static CreateMap s_create;
static AddReal s_addReal;
static AddText s_addText;
static int s_registrations;

void RegisterCallbacks(void* queue, void* create, void* addReal, void* addText)
{
    s_queue = (QueueResult)queue;
    s_create = (CreateMap)create;
    s_addReal = (AddReal)addReal;
    s_addText = (AddText)addText;
    ++s_registrations;
}

double lw_registrations(void) { return s_registrations; }

struct Post {
    int subtype;
    int map;
};

/* A map of three pairs, two more added, queued for "other" event `subtype`. */
static void* post_map(void* context)
{
    struct Post* post = context;
    if (!s_create) return NULL;
    post->map = s_create(2, "source", 0.0, "library", "value", 42.0, (const char*)NULL);
    s_addReal(post->map, "extra", 7.0);
    s_addText(post->map, "note", "queued");
    s_queue(post->map, post->subtype);
    return NULL;
}

double lw_post_map(double subtype)
{
    struct Post post = {(int)subtype, -1};
    pthread_t thread;
    if (pthread_create(&thread, NULL, post_map, &post) != 0) return -1;
    pthread_join(thread, NULL);
    return post.map;
}

double lw_post_map_here(double subtype)
{
    struct Post post = {(int)subtype, -1};
    post_map(&post);
    return post.map;
}

static int s_inits;

double lw_inits(void) { return s_inits; }

double ext_init(void)
{
    ++s_inits;
    printf("extension init\n");
    fflush(stdout);
    return 1;
}

double ext_final(void)
{
    printf("extension final\n");
    fflush(stdout);
    return 1;
}

static volatile int* s_nowhere;

double lw_crash(void)
{
    return *s_nowhere;
}

__attribute__((constructor)) static void crash_on_load_when_asked(void)
{
    if (getenv("LW_TEST_CRASH_ON_LOAD") != NULL) *s_nowhere = 1;
}
