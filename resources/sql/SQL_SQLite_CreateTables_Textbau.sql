BEGIN TRANSACTION;

CREATE TABLE IF NOT EXISTS "Textbausteinsammlungen" (
"ID" INTEGER PRIMARY KEY
, "ParentID" INTEGER
, "Name" VARCHAR(150)
, "Besitzer" VARCHAR(150)
, "Typ" INTEGER
, "POS" INTEGER
, "Aktiv" BOOLEAN
, "Beschreibung" TEXT
, "Einstellungen" BLOB
);

CREATE TABLE IF NOT EXISTS "Textbausteingruppen" (
"ID" INTEGER PRIMARY KEY
, "ParentID" INTEGER
, "SammlungID" INTEGER
, "Name" VARCHAR(150)
, "Datenfeld" VARCHAR(150)
, "Typ" INTEGER
, "POS" INTEGER
, "M" BOOLEAN
, "Aktiv" BOOLEAN
, "Beschreibung" TEXT
);

CREATE TABLE IF NOT EXISTS "Textbausteine" (
"ID" INTEGER PRIMARY KEY
, "SammlungID" INTEGER
, "GruppeID" INTEGER
, "Nummer" INTEGER
, "Fachbereich" VARCHAR(100)
, "Name" VARCHAR(150)
, "Text" TEXT
, "Daten" BLOB
, "KZ" VARCHAR(40)
, "KEY" VARCHAR(20)
, "Typ" INTEGER
, "Format" VARCHAR(8)
, "POS" INTEGER
, "M" BOOLEAN
, "MI" INTEGER
, "Wertung" INTEGER
, "Aktiv" BOOLEAN
);

CREATE INDEX IF NOT EXISTS "ixKZ" ON "Textbausteine" ("SammlungID", "KZ");

COMMIT;
