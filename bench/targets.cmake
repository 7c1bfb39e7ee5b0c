# tavrel_bench(<name> <libraries>...): one line per benchmark program.
tavrel_bench(clock plat)
