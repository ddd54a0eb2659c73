import xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Textbausteine")
rows = [
    ["Text", "KZ", "Wertung", "Fachbereich"],
    ["Der Schüler <Er/Sie> hat sich gut eingelebt.", "einleben", 2, "Sozialverhalten"],
    ["Preis: 5 € – Ausflug ins Museum.", "ausflug", 1, "Elternbrief"],
    ["Langer Baustein: " + "Übung macht den Meister. " * 400, "lang", 3, "Deutsch"],
    ["Halbe Wertung zählt nicht.", "halb", 2.5, "Mathematik"],
    ["", "ohnetext", 1, "Deutsch"],
]
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v != "":
            ws.write(r, c, v)
wb.save("Textbausteine_xlwt.xls")
