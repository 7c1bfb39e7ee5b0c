# tavrel_fuzz_target(<name> <libraries>...): one line per target.
