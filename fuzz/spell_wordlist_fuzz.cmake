kesto_fuzzer(spell_wordlist DEPS kesto_spell)
