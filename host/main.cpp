/*
 * Hands argc and argv to anwendungAusfuehren and returns its result.
 */
#include "anwendung.hpp"

int main(int argc, char** argv) { return kellvio::linux::anwendungAusfuehren(argc, argv); }
