// A browser source with no include at all: a check that reads only such sources has read
// nothing it could judge.
int plain()
{
    return 0;
}
