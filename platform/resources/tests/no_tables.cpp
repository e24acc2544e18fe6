// A library that is not a language library: it exports nothing the loader looks for.
extern "C" __attribute__((visibility("default"))) int ZaveSomethingElse(void)
{
    return 1;
}
