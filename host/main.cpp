#include "anwendung.hpp"

int main(int argc, char** argv) { return kellvio::gtk::anwendungAusfuehren(argc, argv); }
