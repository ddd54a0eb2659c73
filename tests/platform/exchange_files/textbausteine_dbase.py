# Writes textbausteine_dbase.dbf and .dbt: a dBASE table with a memo field
# in code page 850, as another program writes it (python3-dbf 0.96 writes
# the dBASE III form: version 0x83, memos ended by 0x1A 0x1A).
import dbf

table = dbf.Table(
    "textbausteine_dbase",
    "KZ C(20); TEXT M; WERTUNG N(9,0); SAMMLUNGID N(9,0); FACHBEREIC C(100)",
    dbf_type="db3",
    codepage="cp850",
)
table.open(dbf.READ_WRITE)
for row in [
    ("dbf1", "Der Schüler <Er/Sie> liest flüssig vor.", 2, 3, "Deutsch"),
    ("DBF2", "Größere Aufgaben gelingen öfter; Übung hilft. " * 30, 1, 3, "Mathematik"),
    ("weg", "Dieser Datensatz ist gelöscht.", 5, 3, "Deutsch"),
    ("ohne", "", 4, 3, "Deutsch"),
]:
    table.append(row)
dbf.delete(table[2])
table.close()
