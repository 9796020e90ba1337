/*
 * Hands the command line to app::run; a normal return exits with 0.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { orrim::app::run(argc, argv); }
