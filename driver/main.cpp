#include "driver/Varnop.h"

int main(int argc, char** argv) { return varnop::run(argc, argv); }
